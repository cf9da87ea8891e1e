/* void ReportProcessor()

   The Processor line: the vendor, family, model and stepping that CPUID
   gives, with their extended fields as they are shown, or which processor
   has no CPUID; then whether this is a K6-2+ or K6-III+ by the suite's
   one check. The L2 size that CPUID 8000_0006h gives, in KiB, tells the
   two apart: 128 on the K6-2+, 256 on the K6-III+; the leaf may be
   missing. Processor receives the findings (processor.h). */
#include "checker/line.h"

        .code16
        .set    kK6, 0                  /* Processor, as processor.h has it */
        .set    kTsc, 1
        .set    kNotK6Access, 1         /* platform::RegisterAccess::NotK6 */
        .section .text.processor,"ax",@progbits
        .globl  _Z15ReportProcessorv
_Z15ReportProcessorv:
        pushal
        pushl   $ProcessorLabel
        calll   _Z3SayPKcz
        popl    %eax
        xorl    %eax, %eax
        callw   Cpuid
        testb   %al, %al
        jnz     1f
        calll   _ZN8platform15HasCacheControlEv
        movl    $386, %ecx
        testb   %al, %al
        jz      2f
        movw    $486, %cx
2:      pushl   %ecx
        pushl   $NoCpuid
        calll   _Z3SayPKcz
        addw    $8, %sp
        jmp     Name

1:      movl    Id + 4, %eax            /* the vendor: EBX, EDX, ECX */
        movl    %eax, Vendor
        movl    Id + 12, %eax
        movl    %eax, Vendor + 4
        movl    Id + 8, %eax
        movl    %eax, Vendor + 8
        movl    $1, %eax
        callw   Cpuid
        movl    Id, %eax                /* the signature */
        movzbl  %ah, %ebx
        andb    $15, %bl                /* EBX: the family */
        movzbl  %al, %ecx
        shrb    $4, %cl                 /* ECX: the model */
        movl    %eax, %edx
        shrl    $12, %edx               /* DH: the extended family */
        cmpb    $15, %bl
        jne     3f
        addb    %dh, %bl
        adcb    $0, %bh
3:      cmpw    $6, %bx
        jb      4f
        andb    $0xF0, %dl              /* DL: the extended model, shifted */
        orb     %dl, %cl
4:      andl    $15, %eax
        pushl   %eax
        pushl   %ecx
        pushl   %ebx
        pushl   $Vendor
        pushl   $Signature
        calll   _Z3SayPKcz
        addw    $20, %sp
        testb   $0x10, Id + 12          /* EDX: the time-stamp counter */
        setnz   Processor + kTsc
        calll   _ZN8platform19ProbeRegisterAccessEv
        cmpb    $kNotK6Access, %al
        setne   Processor + kK6

Name:   movl    $kNotK6, %eax
        cmpb    $0, Processor + kK6
        je      5f
        movl    $0x80000000, %eax
        callw   Cpuid
        movl    $Either, %eax
        cmpl    $0x80000006, Id
        jb      5f
        movl    $0x80000006, %eax
        callw   Cpuid
        movw    Id + 10, %dx            /* ECX's high word: the L2 size */
        movl    $Either, %eax
        testw   %dx, %dx
        jz      5f
        movl    $K62, %eax
        cmpw    $256, %dx
        jb      5f
        movl    $K63, %eax
5:      pushl   %eax
        pushl   $NameLine
        calll   _Z3SayPKcz
        addw    $8, %sp
        popal
        retl

/* CPUID leaf EAX into Id where the processor has the instruction; AL
   tells whether it has. */
Cpuid:  movl    $Id, %edx
        calll   _ZN8platform9ReadCpuidEjPNS_6TCpuidE
        retw

        .section .rodata.processor,"a",@progbits
        .globl  kNotK6
kNotK6:         .asciz  "not a K6-2+/K6-III+"
ProcessorLabel: .asciz  PROCESSOR
NoCpuid:        .asciz  "a " DECIMAL " without CPUID, "
Signature:      .asciz  TEXT " family " DECIMAL " model " DECIMAL " stepping " DECIMAL ", "
NameLine:       .asciz  TEXT CRLF
K63:            .asciz  "a K6-III+"
K62:            .asciz  "a K6-2+"
Either:         .asciz  "a K6-2+ or K6-III+"

        .section .bss.processor,"aw",@nobits
        .globl  Processor
Processor:      .skip   2
/* What CPUID last gave, and the vendor's twelve characters with a NUL. */
Id:             .skip   16
Vendor:         .skip   13

        .section .note.GNU-stack,"",@progbits
