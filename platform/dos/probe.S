/* platform::RegisterAccess platform::ProbeRegisterAccess()

   0 (allowed) only on AuthenticAMD family 5 model 12 or 13, the K6-2+ and
   K6-III+ (their name strings are unreliable, so the signature decides),
   and only outside virtual-8086 mode; 1 on any other processor; 2 under
   a memory manager or in a DOS box, where WRMSR traps.

   CPUID exists when the ID flag (EFLAGS bit 21) can be toggled; a 386 and
   most 486s cannot. SMSW is not privileged and shows PE set in V86 mode. */
        .code16
        .section .text.probe,"ax",@progbits
        .globl  _ZN8platform19ProbeRegisterAccessEv
_ZN8platform19ProbeRegisterAccessEv:
        pushfl
        popl    %eax
        movl    %eax, %ecx
        btcl    $21, %eax
        pushl   %eax
        popfl
        pushfl
        popl    %eax
        pushl   %ecx
        popfl
        xorl    %ecx, %eax
        btl     $21, %eax
        jnc     1f
        pushl   %ebx
        xorl    %eax, %eax
        cpuid
        cmpl    $0x68747541, %ebx       /* "Auth" */
        jne     2f
        cmpl    $0x69746E65, %edx       /* "enti" */
        jne     2f
        cmpl    $0x444D4163, %ecx       /* "cAMD" */
        jne     2f
        xorl    %eax, %eax
        incw    %ax
        cpuid
        shrw    $4, %ax                 /* AL = family << 4 | model */
        andb    $0xFE, %al
        cmpb    $0x5C, %al
2:      popl    %ebx
        jne     1f
        smsw    %ax
        andb    $1, %al
        shlb    $1, %al
        retl
1:      movb    $1, %al
        retl

        .section .note.GNU-stack,"",@progbits
