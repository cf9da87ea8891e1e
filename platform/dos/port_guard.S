/* void platform::GuardControlPort()
   void platform::UnguardControlPort()

   Interrupts stay off for the whole access, and CR0.CD goes on and WBINVD
   writes back and empties the caches: a write starts a transition, and in
   its stop grant the processor does not answer a bus master's snoop
   cycles, which then find nothing to ask for. In virtual-8086 mode CR0
   writes and WBINVD trap and the system that runs the DOS box owns the
   caches, so there only FLAGS is saved. zarmo's guard has refused that
   mode before, so zarmo does not look. The state waits in memory, as the
   caller's frame lies between the two calls. */
        .code16
        .section .text.port_guard,"ax",@progbits
        .globl  _ZN8platform16GuardControlPortEv
        .globl  _ZN8platform18UnguardControlPortEv
_ZN8platform16GuardControlPortEv:
        pushfw
        popw    SavedFlags
        cli
#if !ZARMO_STANDALONE
        smsw    %ax
        testb   $1, %al
        jnz     1f
#endif
        movl    %cr0, %eax
        movl    %eax, SavedCr0
        btsl    $30, %eax
        movl    %eax, %cr0
        wbinvd
1:      retl

_ZN8platform18UnguardControlPortEv:
#if !ZARMO_STANDALONE
        smsw    %ax
        testb   $1, %al
        jnz     1f
#endif
        movl    SavedCr0, %eax
        movl    %eax, %cr0
1:      pushw   SavedFlags
        popfw
        retl

        .section .bss.port_guard,"aw",@nobits
        .balign 2
SavedFlags:
        .skip   2
SavedCr0:
        .skip   4

        .section .note.GNU-stack,"",@progbits
