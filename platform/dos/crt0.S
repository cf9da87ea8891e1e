/* This is the entry of every DOS program of the suite, in the tiny model
   where CS = DS = ES = SS.
   gcc's 16-bit output addresses memory through ESP and EBP, so ESP is
   zero-extended before anything else; DOS leaves junk in the upper half. */
        .code16
        .section .text.crt0,"ax",@progbits
        .globl  _start
_start:
        cld
        movzwl  %sp, %esp
        /* DOS loads no BSS, so the program clears it before any code
           reads it. */
        movw    $__bss_start, %di
        movw    $(__bss_words), %cx
        xorw    %ax, %ax
        rep stosw
        /* fninit leaves extended precision, rounding to nearest and every
           exception masked, which the number readers rely on. */
        fninit
        calll   main
        movb    $0x4c, %ah
        int     $0x21

        .section .note.GNU-stack,"",@progbits
