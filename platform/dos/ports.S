/* The control-port routines lie in a section of their own, which the
   linker script places so that their port operand words sit at fixed file
   offsets, where the patch utility rewrites them. Each word is the only
   place of the file that holds the port number. Arguments come in EAX
   (-mregparm=3).

   bool platform::OutControlPort(uint32_t value)
   bool platform::InControlPort(uint32_t *value)                          */
#include "zarmo/shipped.h"

        .code16
        .section .portcode,"ax",@progbits
        .globl  _ZN8platform14OutControlPortEj
        .globl  _ZN8platform13InControlPortEPj
        .globl  OutControlPortWord
        .globl  InControlPortWord

_ZN8platform14OutControlPortEj:
        movw    $ZARMO_CONTROL_PORT, %dx
        OutControlPortWord = . - 2
        jmp     1f
        nop
_ZN8platform13InControlPortEPj:
        movw    $ZARMO_CONTROL_PORT, %dx
        InControlPortWord = . - 2
        xchgl   %eax, %ecx
        inl     %dx, %eax
        movl    %eax, (%ecx)
        jmp     2f
1:      outl    %eax, %dx
2:      movb    $1, %al
        retl

        .section .note.GNU-stack,"",@progbits
