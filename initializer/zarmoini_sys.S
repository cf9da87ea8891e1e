/* zarmoini.sys is loaded by "DEVICE=C:\ZARMO\ZARMOINI.SYS [base]" in
   config.sys, above the memory manager's line, or below it where that is a
   VCPI server. Its INIT runs zarmoini.com's processor check, reaches
   privilege level 0 as zarmoini.com does (the INT 67h vector is read from
   the interrupt table, as INIT may not ask DOS for it), switches the
   power-management I/O block on at the base (ZARMO_IO_BASE when no
   argument is given), prints one line and installs nothing: the break
   address it returns is its own load address, so DOS (3.3 and later) drops
   it. It touches no file, as DOS's file functions are not up yet;
   zarmoini.com in autoexec.bat still creates the marker file.

   The argument is a hexadecimal number of at most 31 characters, read by
   the reader the patch utility's address prompt uses. It must be a
   multiple of 16 from 0100 to FFF0: the system board owns every port
   below 0100h (DMA, interrupt controllers, timer, keyboard). On a bad
   argument nothing is switched on. A "/?" anywhere on the line shows the
   usage line instead, and nothing is switched on either. */
#include "zarmo/shipped.h"

        .code16
        .section .text.devhead,"ax",@progbits
        .globl  DeviceHeader
DeviceHeader:
        .long   -1                      /* the only driver in the file */
        .word   0x8000                  /* a character device */
        .word   Strategy, Interrupt
        .ascii  "ZARMOINI"

/* DOS far-calls the strategy routine with ES:BX at the request, and then
   the interrupt routine, which does the work; this one only keeps the
   address. */
Strategy:
        movw    %bx, %cs:Request
        movw    %es, %cs:Request+2
        lret

/* The one request this driver sees is INIT: DOS drops it afterwards.
   It runs on DOS's stack, which the way to level 0 shares. Every register
   and the flags come back; the compiled reader addresses through 32-bit
   registers, so ESP's upper half is cleared while it runs. */
Interrupt:
        pushfw
        pushal
        pushw   %ds
        pushw   %es
        pushl   %esp
        movw    %sp, %cs:StopSp
        movzwl  %sp, %esp
        cld
        pushw   %cs
        popw    %ds

        lesw    Request, %di
        /* The end of the memory DOS lets it use is kept as a paragraph,
           because the tables for level 0 must lie below it. */
        movw    %es:0x0E(%di), %ax
        shrw    $4, %ax
        addw    %es:0x10(%di), %ax
        movw    %ax, Level0MemoryEnd
        xchgw   %ax, %cx
        movw    $0x0100, %es:3(%di)     /* done */
        movw    %cs, %es:0x10(%di)      /* keep nothing: end = load address */
        addw    $0x0D, %di
        xorw    %ax, %ax
        stosb                           /* no units */
        stosw                           /* offset 0 */
        scasw                           /* past the segment */
        /* Its variables lie past the image, so without room for them it
           writes nothing more. The check works in CX, because the word
           split below needs AL as this zero left it. */
        movw    %cs, %dx
        subw    %dx, %cx
        jb      Level0NoRoom
        cmpw    $0x1000, %cx
        jae     1f
        shlw    $4, %cx
        cmpw    $Level0Area, %cx
        jb      Level0NoRoom
1:
        ldsw    %es:(%di), %si          /* DS:SI: the text after DEVICE= */

        /* Words are runs of characters above blank; blanks are space and
           tab, and the text ends at the first other control character (DOS
           ends it with CR or LF). The first word is the driver's path, the
           second goes to Word; a third, or a second too long, is bad. BP
           counts them from -2, so that it is 0 with one argument, as the
           checks below keep it. AH holds the character before AL's,
           and AL starts as 0, which counts as a blank before the first.
           A "/" followed by "?" anywhere asks for the usage alone. */
        pushw   %cs
        popw    %es
        movw    $Word, %di
        movw    $-2, %bp
        jmp     3f
1:      cmpb    $' ', %ah
        ja      2f
        incw    %bp
2:      testw   %bp, %bp
        jnz     3f
        cmpw    $Word + kWordRoom, %di
        cmc
        adcw    $0, %bp                 /* no room for it: too long */
        jnz     3f
        stosb
3:      movb    %al, %ah
        lodsb
        cmpw    $'/' << 8 | '?', %ax
        je      6f
        cmpb    $' ', %al
        ja      1b
        je      3b
        cmpb    $'\t', %al
        je      3b
        /* ZF is set only where "/?" ended the scan: the compare with a
           tab that a line end falls through to leaves it clear. */
6:      pushw   %cs
        popw    %ds
        movw    $usage, %bx
        je      8f

        calll   ProbeProcessor
        movw    $notK6, %bx
        jnz     8f
        calll   _ZN8platform16CanRunPrivilegedEv
        movw    $virtual86, %bx
        testb   %al, %al
        jz      8f

        movw    $badBase, %bx
        testw   %bp, %bp
        js      4f                      /* no argument: Number holds ZARMO_IO_BASE */
        jnz     8f
        leal    Word, %eax              /* 16-bit addresses, zero-extended */
        leal    (%di), %edx
        leal    Number, %ecx
        calll   _Z13ParseHexTokenPKcS0_Rj
        testb   %al, %al
        jz      8f
4:      movl    Number, %eax
        testl   $0xFFFF000F, %eax
        jnz     8f
        cmpb    $ZARMO_LOWEST_IO_BASE >> 8, %ah /* the system board's ports */
        jb      8f

        movl    $SwitchBlockOn, %eax
        calll   _ZN8platform13RunPrivilegedEPFvvE
        movw    $virtual86, %bx         /* the server refused the switch */
        testb   %al, %al
        jz      8f
        movw    Number, %ax

        /* Only three digits are made, because the last one of a multiple
           of 16 is always 0. */
        movw    $baseDigits, %di
        callw   WriteBaseDigits
        movw    $switchedOn, %bx

8:      movw    $prefix, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    %bx, %dx
        movb    $0x09, %ah
        int     $0x21

        popl    %esp
        popw    %es
        popw    %ds
        popal
        popfw
        lret

/* The way to level 0 found no room below the end address, or an exception
   stopped the step there: DX is its line, and INIT ends with it. */
        .globl  Level0Stop
Level0Stop:
        movw    %dx, %bx
        movw    StopSp, %sp
        jmp     8b

/* This privileged step writes EPMR with EN set, which switches the block on
   at the base. */
SwitchBlockOn:
        movl    Number, %eax
        incw    %ax
        jmp     _ZN8platform18WritePowerRegisterEj

        .section .rodata.zarmoini,"a",@progbits
prefix:
        .ascii  "zarmoini: $"
switchedOn:
        .ascii  "I/O block on at "
baseDigits:
        .ascii  "0000\r\n$"
notK6:
        .ascii  "not a K6-2+/K6-III+\r\n$"
virtual86:
        .ascii  "V86 mode; load it above EMM386 in CONFIG.SYS\r\n$"
badBase:
        .ascii  "bad base; nothing switched on\r\n$"
usage:
        .ascii  "usage: DEVICE=ZARMOINI.SYS [base]\r\n$"
Number:
        .long   ZARMO_IO_BASE

        .set    kWordRoom, 31           /* the reader's longest text */
/* These lie in the image, because the strategy routine writes them before
   INIT can know how far the driver's memory goes. */
        .section .data.zarmoini,"aw",@progbits
Request:
        .long   0
StopSp: .word   0                       /* SP with the caller's registers */
        .section .bss.zarmoini,"aw",@nobits
Word:
        .skip   kWordRoom

        .section .note.GNU-stack,"",@progbits
