/* level0_client.com: the DOS programs' way to privilege level 0 as they
   use it, for the tests: two privileged steps in a row, each an OUT to
   port 80h that the trace shows with its mode, while EBX, ESI, EDI and
   EBP hold values the caller keeps across the calls, as compiled code
   does. With the argument "f" the second step sets CR0.CD, as the cache
   bracket does, and executes UD2.
   Exit code: 0 both steps ran at level 0 (or in real mode), 5 one did
   not run, 6 a kept register was lost; 3 and 4 come from the way to
   level 0 itself (no room, an exception there). */
        .code16
        .section .text.comhead,"ax",@progbits
        .globl  _start
        .set    kKeptEbx, 0x1BADB002
        .set    kKeptEsi, 0x5151E5E5
        .set    kKeptEdi, 0xD1D1D1D1
        .set    kKeptEbp, 0xBEBEB0B0
_start:
        movl    $kKeptEbx, %ebx
        movl    $kKeptEsi, %esi
        movl    $kKeptEdi, %edi
        movl    $kKeptEbp, %ebp
        movl    $FirstStep, %eax
        callw   Trip
        movl    $FirstStep, %eax
        cmpb    $'f', 0x82
        jne     1f
        movl    $FaultStep, %eax
1:      callw   Trip
        movw    $0x4C00, %ax
        int     $0x21

/* One step at level 0, EAX its address; ends the program unless it ran
   and the kept registers came back. */
Trip:   calll   _ZN8platform13RunPrivilegedEPFvvE
        movw    $0x4C05, %cx
        testb   %al, %al
        jz      2f
        movb    $6, %cl
        cmpl    $kKeptEbx, %ebx
        jne     2f
        cmpl    $kKeptEsi, %esi
        jne     2f
        cmpl    $kKeptEdi, %edi
        jne     2f
        cmpl    $kKeptEbp, %ebp
        jne     2f
        retw
2:      xchgw   %ax, %cx
        int     $0x21

FirstStep:
        movb    $0x5A, %al
        outb    %al, $0x80
        retl
FaultStep:
        movl    %cr0, %eax              /* as the cache bracket does */
        btsl    $30, %eax
        movl    %eax, %cr0
        ud2

        .section .note.GNU-stack,"",@progbits
