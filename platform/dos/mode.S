/* These routines find out the mode a DOS program runs in, so that the
   suite tells the modes apart in this one place.

   bool platform::CanRunPrivileged()
   platform::Mode platform::FindMode()

   The first call of either asks, in this order: real mode (SMSW), where
   the program is at level 0 already; Windows (INT 2Fh AX=1600h), whose
   DOS box must never be asked for VCPI; an INT 67h vector, because
   through a null one the processor would run the interrupt table as code;
   and VCPI itself (DE00h). Level0State keeps the answer in
   platform::Mode's values, which put the modes with a way to level 0
   below kModeRefused.

   Once a server has answered, Level0BuildTables prepares the switch to
   level 0: level0.S builds the tables and asks for the server's interface
   (DE01h) and the physical addresses of its pages (DE06h), and a server
   that refuses them counts as none. A program that never switches (the
   setup program) links only this file, and the stand-in below takes the
   answer to DE00h alone. Real mode pays for none of it: the registers are
   saved only once SMSW has shown a memory manager.

   The INT 67h vector is read from the interrupt table rather than asked
   of DOS, because a driver's INIT may not call DOS for it. */
#include "platform/dos/mode.inc"

        .code16
        .section .text.mode,"ax",@progbits
        .globl  _ZN8platform16CanRunPrivilegedEv, Level0State

/* CanRunPrivileged finds the mode on its first call, and tells on every
   call whether that mode reaches level 0. */
_ZN8platform16CanRunPrivilegedEv:
        cmpb    $0, Level0State
        jne     9f
        movb    $kModeReal, Level0State
        smsw    %ax
        testb   $1, %al
        jz      9f
        pushal
        pushw   %es
        movb    $kModeWindows, Level0State
        movw    $0x1600, %ax
        int     $0x2F
        testb   $0x7F, %al              /* 00h and 80h: no Windows */
        jnz     8f
        decb    Level0State             /* no VCPI, until a server answers */
        pushw   $0
        popw    %es
        cmpl    $0, %es:0x67 * 4
        je      8f
        movw    $0xDE00, %ax
        int     $0x67
        testb   %ah, %ah
        jnz     8f
        callw   Level0BuildTables
        jnz     8f
        movb    $kModeVcpi, Level0State
8:      popw    %es
        popal
9:      cmpb    $kModeRefused, Level0State
        setb    %al
        retl

/* FindMode gives the mode that CanRunPrivileged found, and finds it out
   first where that has not been done yet, so that a switch the server
   refused counts from then on. */
        .section .text.mode_find,"ax",@progbits
        .globl  _ZN8platform8FindModeEv
_ZN8platform8FindModeEv:
        calll   _ZN8platform16CanRunPrivilegedEv
        movb    Level0State, %al
        retl

/* This stand-in reports the tables done, ZF set, for a program that links
   no way to level 0: a server that answers DE00h is one with VCPI to it.
   level0.S's routine takes its place in a program that switches. */
        .section .text.mode_tables,"ax",@progbits
        .weak   Level0BuildTables
Level0BuildTables:
        xorb    %ah, %ah                /* ZF: done */
        retw

        .section .data.mode,"aw",@progbits
Level0State:
        .byte   0                       /* not found out yet */

        .section .note.GNU-stack,"",@progbits
