/* void platform::WritePowerRegister(uint32_t low): EPMR = 0:low. The
   argument comes in EAX (-mregparm=3). The one WRMSR of the DOS programs,
   and so the one place of the register's number; the initializers jump
   here from their privileged steps. */
        .code16
        .set    kEpmr, 0xC0000086       /* K6-2+/K6-III+ power management */
        .section .text.msr,"ax",@progbits
        .globl  _ZN8platform18WritePowerRegisterEj
_ZN8platform18WritePowerRegisterEj:
        xorl    %edx, %edx
        movl    $kEpmr, %ecx
        wrmsr
        retl

        .section .note.GNU-stack,"",@progbits
