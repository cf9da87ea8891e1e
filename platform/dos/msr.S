/* void platform::WritePowerRegister(uint32_t low): EPMR = 0:low. The
   argument comes in EAX (-mregparm=3). */
#include "platform/dos/k6.h"

        .code16
        .section .text.msr,"ax",@progbits
        .globl  _ZN8platform18WritePowerRegisterEj
_ZN8platform18WritePowerRegisterEj:
        xorl    %edx, %edx
        movl    $ZARMO_EPMR, %ecx
        wrmsr
        retl

        .section .note.GNU-stack,"",@progbits
