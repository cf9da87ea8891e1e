/* zarmoini.com: run from autoexec.bat at every boot. Switches the
   processor's power-management I/O block on at the built-in base and
   creates the marker file that tells the other tools no multiplier has been
   applied yet. Silent on success; otherwise one line and the refusal code
   of platform::ProbeRegisterAccess as exit code (1 not a K6-2+/K6-III+,
   2 virtual-8086 mode).

   The patch utility rewrites the word at the patch table's file offset,
   ahead of all but the first instructions, and it is the only copy of the
   base in the file: the register value is read from it. */
#include "zarmo/shipped.h"

        .code16
        .section .text.comhead,"ax",@progbits
        .globl  _start, IoBaseWord
_start:
        calll   _ZN8platform19ProbeRegisterAccessEv
        pushw   %ax
        testb   %al, %al
        jnz     1f
        jmp     2f
        .org    ZARMOINI_BASE_WORD
IoBaseWord:
        .word   ZARMO_IO_BASE + 1       /* EPMR: EN set, block at the base */
2:      movzwl  IoBaseWord, %eax
        xorl    %edx, %edx
        movl    $0xC0000086, %ecx
        wrmsr

        /* Created afresh at every boot, also when the block stays off: no
           soft multiplier has been applied in either case. DOS closes the
           handle when the program ends. */
1:      movb    $0x3C, %ah
        xorw    %cx, %cx
        movw    $marker, %dx
        int     $0x21

        popw    %bx                     /* INT 21h/09h changes AL */
        testb   %bl, %bl
        jz      4f
        movw    $notK6, %dx
        cmpb    $1, %bl
        je      5f
        movw    $virtual86, %dx
5:      movb    $0x09, %ah
        int     $0x21
4:      movb    %bl, %al
        movb    $0x4C, %ah
        int     $0x21

marker:
        .asciz  ZARMO_MARKER_PATH
notK6:
        .ascii  "zarmoini: not a K6-2+/K6-III+\r\n$"
virtual86:
        .ascii  "zarmoini: V86 mode (EMM386/DOS box)\r\n$"

        .section .note.GNU-stack,"",@progbits
