/* zarmoini.com is run from autoexec.bat at every boot. It switches the
   processor's power-management I/O block on at the built-in base and
   creates the marker file that tells the other tools no multiplier has been
   applied yet. It is silent on success; otherwise it prints one line and
   exits with the refusal code of platform::ProbeRegisterAccess (1 not a
   K6-2+/K6-III+, 2 virtual-8086 mode without a way to level 0), or with
   ZARMO_LOW_BASE_EXIT for a base among the system board's ports, below
   0100h, which a patched copy may carry. "/?" on the command line shows
   the usage text and does nothing else. Under a memory manager that is a
   VCPI server the register is written at level 0 as in real mode; under
   one that is not, a block that zarmoini.sys has switched on from
   config.sys makes it a normal boot.

   The patch utility rewrites the word at the patch table's file offset,
   ahead of all but the first instructions, and it is the only copy of the
   base in the file: the register value is loaded from it, and the port
   probe reads it. */
#include "zarmo/shipped.h"

        .code16
        .section .text.comhead,"ax",@progbits
        .globl  _start, IoBaseWord
_start:
        jmp     Main

        /* This privileged step writes the power register. The low word of
           its immediate is IoBaseWord, so that the patched base is the one
           written. */
        .org    ZARMOINI_BASE_WORD - 2, 0x90
SwitchBlockOn:
        movl    $ZARMO_IO_BASE + 1, %eax /* EPMR: EN set, block at the base */
        IoBaseWord = . - 4
        jmp     _ZN8platform18WritePowerRegisterEj

/* "/?" anywhere in the command tail asks for the usage text alone, with no
   marker and no register. DOS keeps the tail's length below 128, and the
   mask keeps a bad one inside the PSP. BL holds the exit code from here
   on, because DOS and the way to level 0 both keep it. */
Main:   movw    $PspCommandTail, %si
        lodsb
        andw    $0x7F, %ax
        xchgw   %ax, %cx
        movw    %si, %di
        movb    $0, %bl
        movw    $usage, %dx
        movb    $'/', %al
        jcxz    2f
        /* A failed compare leaves ZF clear for a scan that has no byte
           left to look at. The tail ends in CR, so a "/" in its last
           place meets that. */
3:      repne scasb
        jne     2f
        cmpb    $'?', (%di)
        jne     3b
        jmp     5f
2:

/* The marker file is created afresh at every boot, also when the block
   stays off, because no soft multiplier has been applied in either case.
   It is created first of the program's effects, so that no end of the
   program misses it. DOS closes the handle when the program ends. */
        movb    $0x3C, %ah
        xorw    %cx, %cx
        movw    $marker, %dx
        int     $0x21

/* A copy patched to a base below 0100h would switch the block on over the
   system board's own devices, and the port probe below would read one of
   them: refuse before either. */
        movb    $ZARMO_LOW_BASE_EXIT, %bl
        cmpw    $ZARMO_LOWEST_IO_BASE, IoBaseWord
        jb      LowBase
        movb    $1, %bl
        calll   ProbeProcessor
        jnz     1f
        movl    $SwitchBlockOn, %eax
        calll   _ZN8platform13RunPrivilegedEPFvvE
        movb    $0, %bl
        testb   %al, %al
        jnz     1f

        /* No way to level 0 under the memory manager, but zarmoini.sys may
           have switched the block on from config.sys: then the control
           port at base + 8 answers, and this is a normal boot. A port that
           nothing answers reads all ones. */
        movb    $2, %bl
        movw    IoBaseWord, %dx
        addb    $ZARMO_CONTROL_PORT - ZARMO_IO_BASE - 1, %dl
        inl     %dx, %eax
        incl    %eax
        jz      1f
        xorw    %bx, %bx

1:
        testb   %bl, %bl                /* DOS keeps BX */
        jz      4f
        movw    $notK6, %dx
        cmpb    $1, %bl
        je      5f
        movw    $virtual86, %dx
5:      movb    $0x09, %ah
        int     $0x21
4:      xchgw   %ax, %bx
        movb    $0x4C, %ah
        int     $0x21

/* The way to level 0 comes here when it finds no room for its tables or an
   exception stops the step there; DX is the line to print, AL the exit
   code. */
        .globl  Level0Stop
Level0Stop:
        movb    %al, %bl
        jmp     5b

/* The line names the base the file carries, the word's 16-byte block,
   whose last digit the text holds. */
LowBase:
        movw    IoBaseWord, %ax
        movw    $lowBaseDigits, %di
        callw   WriteBaseDigits
        movw    $lowBase, %dx
        jmp     5b

marker:
        .asciz  ZARMO_MARKER_PATH
notK6:
        .ascii  "zarmoini: not a K6-2+/K6-III+\r\n$"
virtual86:
        .ascii  "zarmoini: V86 mode (EMM386/DOS box)\r\n$"
lowBase:
        .ascii  "zarmoini: I/O base "
lowBaseDigits:
        .ascii  "0000 is below 0100; nothing switched on\r\n$"
usage:
        .ascii  "zarmoini switches the K6-2+/K6-III+ power-management block "
        .ascii  "on\r\nat boot. Usage: zarmoini, in autoexec.bat\r\n$"

        .section .note.GNU-stack,"",@progbits
