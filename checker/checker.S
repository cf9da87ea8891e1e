/* int RunChecker(const char *tail, size_t length)

   zarmochk's sequence, one line per item under its label: the processor,
   the mode, EPMR at level 0, the files' bases, the control port, the
   marker, the core clock, the files, and a verdict, whose exit code
   README.TXT lists. Anything but blanks in the command tail (EAX, its
   length EDX) shows the usage instead. */
#include "checker/layout.h"
#include "checker/line.h"
#include "zarmo/shipped.h"

        .code16
        .set    kReady, 0               /* the exit codes */
        .set    kNoK6, 1
        .set    kBlockOff, 2
        .set    kBasesDisagree, 3
        .set    kReal, 0                /* the modes, as kModes lists them */
        .set    kVcpi, 2
        .set    kNoVcpi, 4
        .set    kWindows, 6
        .set    kNothing, 0xFFFFFFFF    /* a port that nothing answers */
        .set    kFewestClocks, 10000    /* below 1 MHz: a counter that barely moves */
        .section .text.checker,"ax",@progbits
        .globl  _Z10RunCheckerPKcj
_Z10RunCheckerPKcj:
        pushal
        movw    %ax, %si
        movw    %dx, %cx
        jcxz    2f
1:      lodsb
        cmpb    $' ', %al
        ja      Usage
        loop    1b
2:      callw   ReportProcessor
        callw   ReportMode
        callw   ReportBlock
        callw   ReadFiles
        callw   ReportPort
        callw   ReportMarker
        callw   ReportClock
        callw   ReportFiles
        callw   ReportVerdict
        jmp     3f
Usage:  movw    $UsageText, %si
        callw   SayNear
3:      popal
        movzbl  Verdict, %eax
        retl

/* A Windows DOS box answers INT 2Fh AX=1600h and must never be asked for
   VCPI, so it is told apart before CanRunPrivileged asks. */
ReportMode:
        smsw    %ax                     /* PE: virtual-8086 mode */
        movb    $kReal, %bl
        testb   $1, %al
        jz      1f
        movw    $0x1600, %ax            /* AL 00h and 80h: no Windows in */
        int     $0x2F                   /* enhanced mode */
        movb    $kWindows, %bl
        testb   $0x7F, %al
        jnz     1f
        movb    $kVcpi, %bl
        calll   _ZN8platform16CanRunPrivilegedEv
        testb   %al, %al
        jnz     1f
        movb    $kNoVcpi, %bl
1:      movb    %bl, Mode
        movb    $0, %bh
        movw    kModes(%bx), %bx
        movw    $ModeLine, %si
        jmp     SayNear

/* EPMR, read only on a K6-2+/K6-III+ and only at level 0: EpmrRead tells
   whether it was. */
ReportBlock:
        movw    $kNotK6, %bx
        cmpb    $0, Processor + PROCESSOR_K6
        je      1f
        movw    $WindowsDosBox, %bx
        cmpb    $kWindows, Mode
        je      1f
        movw    $NoVcpi, %bx
        cmpb    $kNoVcpi, Mode
        je      1f
        movl    $ReadEpmr, %eax
        calll   _ZN8platform13RunPrivilegedEPFvvE
        movw    $Refused, %bx
        testb   %al, %al
        jz      1f
        incb    EpmrRead
        movw    $BlockOff, %si
        movl    Epmr, %ebx
        testb   $1, %bl
        jz      SayNear
        andl    $0xFFF0, %ebx
        movw    $BlockOn, %si
        jmp     SayNear
1:      movw    $NotRead, %si
        jmp     SayNear

/* The privileged step: it leaves its result in Epmr. */
ReadEpmr:
        calll   _ZN8platform17ReadPowerRegisterEv
        movl    %eax, Epmr
        retl

/* The control port, at the block's base where EPMR was read with the
   block on, else at the files' base: its value, with the fields of BVC
   where something answers. */
ReportPort:
        movw    Files + FILES_REFERENCE, %dx
        cmpb    $0, EpmrRead
        je      1f
        movw    Epmr, %ax
        testb   $1, %al
        jz      1f
        andw    $0xFFF0, %ax
        xchgw   %ax, %dx
1:      addw    $8, %dx
        movzwl  %dx, %ebx
        inl     %dx, %eax
        movl    %eax, PortValue
        movl    %eax, %edx
        cmpl    $kNothing, %eax
        jne     2f
        movw    $NothingAnswers, %si
        jmp     SayNear
/* The arguments go on the stack last first. */
2:      movw    $Fields, %si
3:      lodsw
        movb    %al, %cl
        movsbl  %ah, %eax
        movl    %edx, %edi
        shrl    %cl, %edi
        andl    %edi, %eax
        pushl   %eax
        cmpw    $FieldsEnd, %si
        jb      3b
        callw   SettingOfPort
        leaw    SETTING_LABEL(%si), %ax
        pushl   %eax
        pushl   %ecx
        pushl   %edx
        pushl   %ebx
        movw    %sp, %bp
        movw    $PortLine, %si
        callw   SayArgs
        addw    $36, %sp
        retw

/* The ratio code of PortValue in ECX, its setting in SI, the value in
   EDX. */
SettingOfPort:
        movl    PortValue, %eax
        calll   _Z11RatioCodeOft
        movl    %eax, %ecx
        calll   _Z18SettingByRatioCodej
        xchgw   %ax, %si
        movl    PortValue, %edx
        retw

/* Looked at, never opened: MarkerAbsent tells whether it is absent. */
ReportMarker:
        movw    $0x4300, %ax            /* its attributes, in CX */
        movw    $MarkerPath, %dx
        int     $0x21
        jnc     1f
        movw    $MarkerAbsentLine, %si
        testw   %ax, %ax
        jz      1f
        incb    MarkerAbsent
        jmp     SayNear
1:      movw    $MarkerFolder, %si
        testb   $0x10, %cl
        jnz     2f
        movw    $MarkerLine, %si
        movw    $Present, %bx
        testb   $1, %cl
        jz      2f
        movw    $ReadOnly, %bx
2:      jmp     SayNear

/* Measured with the time-stamp counter against the 8254, never derived
   from a setting. The code names the multiplier in force once a setting
   has been written since reset: the marker is gone, and BDC reads 10b, as
   every control word has it and the register's reset value has not. */
ReportClock:
        movw    $NoTsc, %bx
        xorl    %eax, %eax
        cmpb    $0, Processor + PROCESSOR_TSC
        je      1f
        calll   _ZN8platform15CountCoreClocksEv
        movw    $TimerStill, %bx
        testl   %eax, %eax
        jz      1f
        movw    $TscStill, %bx
1:      cmpl    $kFewestClocks, %eax
        jae     2f
        movw    $NotMeasurable, %si
        jmp     SayNear
/* Counts in the 10.000 ms window over 1000 are tenths of a MHz. */
2:      addl    $500, %eax
        movl    $1000, %ecx
        xorl    %edx, %edx
        divl    %ecx
        movl    %eax, %ebx
        movw    $Empty, %dx
        movw    %dx, %cx
        cmpb    $kWindows, Mode
        jne     3f
        movw    $Approximate, %dx
        movw    $WindowsDosBox, %cx
3:      movw    $Measured, %si
        callw   SayNear
        cmpb    $0, MarkerAbsent
        je      4f
        movb    PortValue + 1, %al
        andb    $3, %al
        cmpb    $2, %al
        jne     4f
        pushl   %ebx
        callw   SettingOfPort
        popl    %eax
        movswl  SETTING_TENTHS(%si), %ecx
        imull   $10, %eax
        movl    %ecx, %edx
        shrl    %edx
        addl    %edx, %eax
        xorl    %edx, %edx
        divl    %ecx
        movl    %eax, %ebx
        leaw    SETTING_LABEL(%si), %dx
        movw    $Bus, %si
        callw   SayNear
4:      movw    $LineEnd, %si
        jmp     SayNear

/* The verdict and its exit code in Verdict; before it a Mismatch line
   where the files' bases differ, or differ from the block's. */
ReportVerdict:
        cmpb    $0, Processor + PROCESSOR_K6
        jne     1f
        movb    $kNoK6, Verdict
        movw    $NoK6, %si
        movw    $kNotK6, %bx
        jmp     SayNear
/* CL: the block is on, by EPMR where it was read, else by the port. */
1:      cmpb    $0, EpmrRead
        jne     2f
        cmpl    $kNothing, PortValue
        setne   %cl
        jmp     3f
2:      movb    Epmr, %cl
        andb    $1, %cl
        jz      3f
        cmpb    $0, Files + FILES_FOUND
        je      3f
        movw    Epmr, %ax
        andw    $0xFFF0, %ax
        cmpw    Files + FILES_REFERENCE, %ax
        jne     4f                      /* the files' base is not the block's */
3:      cmpb    $0, Files + FILES_AGREE
        jne     5f
4:      movw    $NotTheBlocks, %bx
        cmpb    $0, Files + FILES_AGREE
        jne     6f
        movw    $Differ, %bx
6:      movw    $MismatchLine, %si
        callw   SayNear
        movb    $kBasesDisagree, Verdict
        movw    $Disagree, %bx
        jmp     7f
5:      movw    $Ready, %bx
        testb   %cl, %cl
        jnz     7f
        movb    $kBlockOff, Verdict
        movw    $OffNoVcpi, %bx
        cmpb    $kNoVcpi, Mode
        je      7f
        movw    $OffNotRun, %bx
7:      movw    $VerdictLine, %si
        jmp     SayNear

        .section .rodata.checker,"a",@progbits
/* Where each field of the control port's value lies: the shift, then the
   mask, sign-extended; the last argument first. */
Fields: .byte   0, 31                   /* VIDO */
        .byte   10, 1                   /* VIDC */
        .byte   12, -1                  /* SGTC: all that is left */
        .byte   8, 1                    /* BDC's low bit */
        .byte   9, 1                    /* and its high one */
FieldsEnd:
kModes: .word   RealMode, VcpiServer, NoVcpiMode, WindowsDosBox
UsageText:
        .ascii  "zarmochk shows what the processor and the zarmo tools see, "
        .asciz  "and the" CRLF "core clock measured. Usage: zarmochk" CRLF
ModeLine:       .asciz  MODE TEXT CRLF
RealMode:       .asciz  "real mode"
VcpiServer:     .asciz  "virtual-8086, VCPI server"
/* The mode line's last words give the reason that level 0 is not there. */
NoVcpiMode:     .ascii  "virtual-8086, "
NoVcpi:         .asciz  "no VCPI"
WindowsDosBox:  .asciz  "Windows DOS box"
NotRead:        .asciz  BLOCK "not read: " TEXT CRLF
Refused:        .asciz  "VCPI refused"
BlockOn:        .asciz  BLOCK "on at " HEX4 CRLF
BlockOff:       .asciz  BLOCK "off" CRLF
NothingAnswers: .asciz  PORT HEX4 " = " HEX8 ": nothing answers" CRLF
PortLine:       .ascii  PORT HEX4 " = " HEX8 ": code " DECIMAL " = " TEXT
                .ascii  "x, BDC " DECIMAL DECIMAL "b, SGTC " DECIMAL
                .asciz  ", VIDC " DECIMAL ", VIDO " HEX2 "h" CRLF
MarkerPath:     .asciz  ZARMO_MARKER_PATH
MarkerAbsentLine: .asciz MARKER "absent" CRLF
MarkerFolder:   .asciz  MARKER "a folder" CRLF
MarkerLine:     .asciz  MARKER TEXT ": the code reads 4.5x until the first change" CRLF
ReadOnly:       .asciz  "read-only"
Present:        .asciz  "present"
NotMeasurable:  .asciz  CLOCK "not measurable: " TEXT CRLF
NoTsc:          .asciz  "no time-stamp counter"
TimerStill:     .asciz  "the timer does not count"
TscStill:       .asciz  "the time-stamp counter does not count"
Measured:       .asciz  CLOCK TENTHS " MHz measured" TEXT TEXT
Approximate:    .asciz  ", approximate in a "
Bus:            .asciz  ", bus " TENTHS " MHz at " TEXT "x"
        .globl  LineEnd, Empty
LineEnd:        .ascii  CRLF
Empty:          .byte   0
NoK6:           .asciz  VERDICT TEXT ": the tools change nothing here" CRLF
MismatchLine:   .asciz  MISMATCH TEXT CRLF
NotTheBlocks:   .asciz  "the files' base is not the block's"
Differ:         .asciz  "the files' bases differ"
VerdictLine:    .asciz  VERDICT TEXT CRLF
Disagree:       .asciz  "bases disagree: patch all three files alike with ZARMPTCH and reboot"
Ready:          .asciz  "ready: the block is on at the files' base"
OffNoVcpi:      .asciz  "block off: no VCPI; load ZARMOINI.SYS above the memory manager"
OffNotRun:      .asciz  "block off: ZARMOINI did not run at boot, or ZARMO ran since"

        .section .bss.checker,"aw",@nobits
Epmr:           .skip   4
PortValue:      .skip   4
Mode:           .skip   1
EpmrRead:       .skip   1
MarkerAbsent:   .skip   1
Verdict:        .skip   1

        .section .note.GNU-stack,"",@progbits
