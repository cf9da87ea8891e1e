/* void platform::GuardControlPort()
   void platform::UnguardControlPort()

   These are the cache bracket of a control-port access, run at level 0
   (platform::RunPrivileged), which also keeps interrupts off: CR0.CD goes
   on and WBINVD writes back and empties the caches, for a write starts a
   transition, and in its stop grant the processor does not answer a bus
   master's snoop cycles, which then find nothing to ask for. Unguard
   writes back exactly the CR0 that Guard read; in protected mode that
   keeps PE and PG. The value waits in memory, as the caller's frame lies
   between the two calls. */
        .code16
        .section .text.port_guard,"ax",@progbits
        .globl  _ZN8platform16GuardControlPortEv
        .globl  _ZN8platform18UnguardControlPortEv
_ZN8platform16GuardControlPortEv:
        movl    %cr0, %eax
        movl    %eax, SavedCr0
        btsl    $30, %eax
        movl    %eax, %cr0
        wbinvd
        retl

_ZN8platform18UnguardControlPortEv:
        movl    SavedCr0, %eax
        movl    %eax, %cr0
        retl

        .section .bss.port_guard,"aw",@nobits
        .balign 4
SavedCr0:
        .skip   4

        .section .note.GNU-stack,"",@progbits
