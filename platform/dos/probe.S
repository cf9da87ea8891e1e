/* platform::RegisterAccess platform::ProbeRegisterAccess()
   ProbeProcessor, for the initializers, sets ZF and AL = 0 on a
   K6-2+/K6-III+.

   ProbeRegisterAccess returns 0 (allowed) only on AuthenticAMD family 5
   model 12 or 13, the K6-2+ and K6-III+ (their name strings are
   unreliable, so the signature decides), and only where the privileged
   steps can run (real mode, or a VCPI server under a memory manager). It
   returns 1 on any other processor, and 2 in a DOS box or under a memory
   manager that offers no way to level 0, where WRMSR traps. The processor
   is checked first, so that nothing else is asked on one that fails.

   CPUID exists when the ID flag (EFLAGS bit 21) can be toggled; a 386 and
   most 486s cannot.

   bool platform::HasCacheControl() returns true on a 486 or later, which
   has WBINVD and CR0.CD. It tells them apart by the AC flag (EFLAGS bit
   18), which a 386 cannot toggle.

   bool platform::ReadCpuid(uint32_t leaf, TCpuid *out) runs CPUID only
   where the ID flag toggles. */
        .code16
        .section .text.probe,"ax",@progbits
        .globl  _ZN8platform19ProbeRegisterAccessEv, ProbeProcessor
        .globl  _ZN8platform15HasCacheControlEv
        .globl  _ZN8platform9ReadCpuidEjPNS_6TCpuidE
        .section .text.register_access,"ax",@progbits
_ZN8platform19ProbeRegisterAccessEv:
        calll   ProbeProcessor
        jnz     1f
        calll   _ZN8platform16CanRunPrivilegedEv
        xorb    $1, %al
        shlb    $1, %al
1:      retl

/* With AC set, a memory manager that enables alignment checks faults a
   misaligned access in virtual-8086 mode, so ToggleFlag's pushes are
   kept aligned. */
        .section .text.cache_control,"ax",@progbits
_ZN8platform15HasCacheControlEv:
        pushl   %ebx
        movw    %sp, %bx
        andw    $0xFFFC, %sp
        pushw   %ax                     /* the call's word aligns it */
        movb    $18, %dl
        callw   ToggleFlag
        movw    %bx, %sp
        setc    %al
        popl    %ebx
        retl

/* ToggleFlag sets CF when EFLAGS bit DL can be toggled, and puts EFLAGS
   back as it was, so that the test changes nothing. */
        .section .text.probe,"ax",@progbits
ToggleFlag:
        pushfl
        popl    %eax
        movl    %eax, %ecx
        btcl    %edx, %eax
        pushl   %eax
        popfl
        pushfl
        popl    %eax
        pushl   %ecx
        popfl
        xorl    %ecx, %eax
        btl     %edx, %eax
        retw

/* The leaf comes in EAX, the four dwords' address in EDX; CPUID leaves
   the flags alone, so CF still tells whether it ran. */
        .section .text.cpuid,"ax",@progbits
_ZN8platform9ReadCpuidEjPNS_6TCpuidE:
        pushl   %ebx
        pushl   %edi
        movl    %edx, %edi
        pushl   %eax
        movb    $21, %dl
        callw   ToggleFlag
        popl    %eax
        jnc     1f
        cpuid
        movl    %eax, (%edi)
        movl    %ebx, 4(%edi)
        movl    %ecx, 8(%edi)
        movl    %edx, 12(%edi)
1:      setc    %al
        popl    %edi
        popl    %ebx
        retl

/* Only the vendor string and the signature are asked for. Masking bit 0 of
   the model lets one compare accept both model 12 and model 13. */
        .section .text.probe,"ax",@progbits
ProbeProcessor:
        pushl   %ebx
        movb    $21, %dl
        callw   ToggleFlag
        jnc     1f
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
2:      movb    $0, %al
        je      3f
1:      movb    $1, %al
        testb   %al, %al
3:      popl    %ebx
        retl

        .section .note.GNU-stack,"",@progbits
