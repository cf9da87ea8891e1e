/* void platform::WritePowerRegister(uint32_t low) sets EPMR to 0:low. The
   argument comes in EAX (-mregparm=3). This is the one WRMSR of the DOS
   programs; the initializers jump here from their privileged steps.

   uint32_t platform::ReadPowerRegister() returns EPMR's low dword, for the
   status tool's privileged step. The two are the only place that holds
   the register's number, so that no program can write one and read
   another. */
        .code16
        .set    kEpmr, 0xC0000086       /* K6-2+/K6-III+ power management */
        .section .text.msr,"ax",@progbits
        .globl  _ZN8platform18WritePowerRegisterEj
_ZN8platform18WritePowerRegisterEj:
        xorl    %edx, %edx
        movl    $kEpmr, %ecx
        wrmsr
        retl

        .section .text.msr_read,"ax",@progbits
        .globl  _ZN8platform17ReadPowerRegisterEv
_ZN8platform17ReadPowerRegisterEv:
        movl    $kEpmr, %ecx
        rdmsr
        retl

        .section .note.GNU-stack,"",@progbits
