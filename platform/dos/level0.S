/* Privilege level 0 for the privileged steps: WRMSR, moves to CR0, WBINVD.

   bool platform::CanRunPrivileged()
   bool platform::RunPrivileged(void (*step)())
   void platform::RunUninterrupted(void (*step)())

   In real mode the program is at level 0 already. Under a memory manager
   (virtual-8086 mode) that is a VCPI server, the program switches to
   protected mode at level 0, runs the step and comes straight back: a
   16-bit code segment based at the program's own segment runs the same
   compiled code at the same offsets in both modes, and a data segment
   based at its data segment makes every variable the same bytes. A
   Windows DOS box, a manager without VCPI or a server that refuses leaves
   no way there.

   The first call of the first two finds out which, in this order: real
   mode (SMSW); Windows (INT 2Fh AX=1600h, which must never be asked for
   VCPI); an INT 67h vector (through a null one the processor would run
   the interrupt table as code); VCPI itself (DE00h); the server's
   protected-mode interface (DE01h) and the physical addresses of the two
   page tables (DE06h). The page tables need 12 KiB, so that two aligned
   pages fit, and take Level0Pages. A program whose memory ends below its
   segment's 64 KiB sets Level0Limit to the linear address of that end
   (the driver: the end address DOS passes it); without room below it
   there is no way to level 0.

   Steps take no arguments, touch no segment register and call neither
   DOS nor the BIOS: interrupts stay off from before the switch to after
   the return, and the program's interrupt table is not there meanwhile.
   Step is called near with a 32-bit return address, as the compiler
   calls. */
        .code16
        .section .text.level0,"ax",@progbits
        .globl  _ZN8platform16CanRunPrivilegedEv
        .globl  _ZN8platform13RunPrivilegedEPFvvE
        .globl  _ZN8platform16RunUninterruptedEPFvvE
        .globl  Level0Limit

        .set    kReal, 1
        .set    kVcpi, 2
        .set    kNone, 3
        /* Selectors of the client's part of the GDT. */
        .set    kCode, 0x20
        .set    kData, 0x28
        .set    kFlat, 0x30
        .set    kTss, 0x38
        .set    kStack, 0x40

_ZN8platform16CanRunPrivilegedEv:
        cmpb    $0, Level0State
        jne     9f
        pushal
        pushw   %es
        movb    $kReal, Level0State
        smsw    %ax
        testb   $1, %al
        jz      8f
        movb    $kNone, Level0State
        movw    $0x1600, %ax
        int     $0x2F
        testb   $0x7F, %al              /* 00h and 80h: no Windows */
        jnz     8f
        xorw    %ax, %ax
        movw    %ax, %es
        cmpl    $0, %es:0x67 * 4
        je      8f
        movw    $0xDE00, %ax
        int     $0x67
        testb   %ah, %ah
        jnz     8f
        callw   BuildTables
        jnz     8f
        movb    $kVcpi, Level0State
8:      popw    %es
        popal
9:      cmpb    $kNone, Level0State
        setne   %al
        retl

/* The two pages, the server's interface and the tables' linear addresses.
   ZF clear when the server refused. */
BuildTables:
        xorl    %ebx, %ebx
        movw    %ds, %bx
        shll    $4, %ebx                /* EBX: the data segment's base */
        movl    Level0Limit, %ecx
        leal    Level0Pages + 3 * 4096(%ebx), %eax
        testl   %ecx, %ecx
        jz      1f
        cmpl    %ecx, %eax
        ja      2f
1:      leal    Level0Pages + 0xFFF(%ebx), %eax
        shrl    $12, %eax
        movw    %ax, %bp                /* BP: the directory's page number */
        shlw    $8, %ax
        movw    %ax, %es
        xorw    %di, %di
        xorw    %ax, %ax
        movw    $0x1000, %cx            /* the directory and the table */
        rep stosw

        pushl   %ebx
        movw    %es, %ax
        addb    $1, %ah
        movw    %ax, %es                /* ES:0: the page table */
        xorw    %di, %di
        movw    $Gdt + 8, %si           /* the server's three slots */
        movw    $0xDE01, %ax
        int     $0x67
        movl    %ebx, ServerEntry
        popl    %ebx
        testb   %ah, %ah
        jnz     2f
        movw    %bp, %cx
        movw    $0xDE06, %ax
        int     $0x67
        movl    %edx, StructCr3
        testb   %ah, %ah
        jnz     2f
        leaw    1(%bp), %cx
        movw    $0xDE06, %ax
        int     $0x67
        testb   %ah, %ah
        jnz     2f
        movb    $7, %dl                 /* present, writable, user */
        shlw    $8, %bp
        movw    %bp, %es
        movl    %edx, %es:0             /* directory entry 0 */

        movw    %cs, %ax
        movw    $Gdt + kCode, %di
        callw   SegmentBase
        movw    %ds, %ax
        movw    $Gdt + kData, %di
        callw   SegmentBase
        movw    %ss, %ax
        movw    $Gdt + kStack, %di
        callw   SegmentBase
        leal    Tss(%ebx), %eax
        movw    $Gdt + kTss, %di
        callw   SetBase
        /* The images' and the structure's offsets become linear. */
        addl    %ebx, GdtrBase
        addl    %ebx, IdtrBase
        addl    %ebx, StructGdtr
        addl    %ebx, StructIdtr
        addl    %ebx, StructLinear
        xorb    %ah, %ah                /* ZF: done */
2:      retw

/* The descriptor at DI gets the base of the real-mode segment AX, or the
   linear address EAX. */
SegmentBase:
        movzwl  %ax, %eax
        shll    $4, %eax
SetBase:
        movw    %ax, 2(%di)
        shrl    $16, %eax
        movb    %al, 4(%di)
        movb    %ah, 7(%di)
        retw

_ZN8platform13RunPrivilegedEPFvvE:
        movl    %eax, Step
        calll   _ZN8platform16CanRunPrivilegedEv
        testb   %al, %al
        jz      9f
        movl    Step, %eax
        cmpb    $kReal, Level0State
        je      _ZN8platform16RunUninterruptedEPFvvE

        /* The return frame for the way back, in the order the server
           takes it, with the segments and stack as they are now. */
        pushfw
        cli
        pushl   %esi                    /* the server loses it */
        xorl    %eax, %eax
        movw    %gs, %ax
        pushl   %eax
        movw    %fs, %ax
        pushl   %eax
        movw    %ds, %ax
        pushl   %eax
        movw    %es, %ax
        pushl   %eax
        movw    %ss, %ax
        pushl   %eax
        movw    %sp, %ax
        addw    $5 * 4, %ax             /* SP as it was before the frame */
        pushl   %eax
        pushfl
        movw    %cs, %ax
        pushl   %eax
        pushl   $Back
        movw    %sp, FrameSp
        /* LTR faults on a TSS marked busy, and a server may leave it so. */
        movb    $0x89, Gdt + kTss + 5
        movl    StructLinear, %esi
        movw    $0xDE0C, %ax
        int     $0x67
        /* Only a refusal comes back here. */
        addw    $9 * 4, %sp
        movb    $kNone, Level0State
        xorw    %ax, %ax
        jmp     1f

/* Protected mode, level 0, interrupts off, on the server's stack. */
ProtectedEntry:
        movw    $kData, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    $kStack, %ax
        movw    %ax, %ss
        movzwl  FrameSp, %esp
        cld
        calll   *Step
        /* The server reads its own variables through DS first. */
        movw    $kFlat, %ax
        movw    %ax, %ds
        movw    $0xDE0C, %ax
        lcalll  *%cs:ServerEntry

/* Virtual-8086 mode again, with the frame's segments and SP. */
Back:   movb    $1, %al
1:      popl    %esi
        popfw
9:      retl

_ZN8platform16RunUninterruptedEPFvvE:
        pushfw
        cli
        calll   *%eax
        popfw
        movb    $1, %al
        retl

/* An NMI in protected mode is dismissed: without a gate it would reset
   the machine. */
Nmi:    iretw

        .section .data.level0,"aw",@progbits
Level0State:
        .byte   0                       /* not found out yet */
        .balign 4
Level0Limit:
        .long   0                       /* the segment's 64 KiB */
/* The GDT: null, the server's three slots (DE01h fills them), then ours.
   A descriptor's words: limit 15..0, base 15..0, access << 8 | base
   23..16, base 31..24 << 8 | flags << 4 | limit 19..16. */
        .balign 8
Gdt:    .quad   0, 0, 0, 0
        .word   0xFFFF, 0, 0x9A00, 0x0000 /* code, 16-bit, readable */
        .word   0xFFFF, 0, 0x9200, 0x0000 /* data */
        .word   0xFFFF, 0, 0x9200, 0x00CF /* flat 4 GB, for the way back */
        .word   0x0067, 0, 0x8900, 0x0000 /* 32-bit TSS, available */
        .word   0xFFFF, 0, 0x9200, 0x0000 /* stack */
GdtEnd:
/* Vectors 0 and 1 empty, 2 (NMI) a 16-bit interrupt gate. */
Idt:    .quad   0, 0
        .word   Nmi, kCode, 0x8600, 0
Gdtr:   .word   GdtEnd - Gdt - 1
GdtrBase:
        .long   Gdt
Idtr:   .word   3 * 8 - 1
IdtrBase:
        .long   Idt
/* DE0Ch's structure: CR3, the GDTR and IDTR images' linear addresses,
   LDTR, TR, the entry's EIP and CS. */
Struct:
StructCr3:
        .long   0
StructGdtr:
        .long   Gdtr
StructIdtr:
        .long   Idtr
        .word   0, kTss
        .long   ProtectedEntry
        .word   kCode
/* The server's protected-mode entry: offset, selector of its first slot. */
ServerEntry:
        .long   0
        .word   8
StructLinear:
        .long   Struct

        .section .bss.level0,"aw",@nobits
        .balign 4
Step:   .skip   4
FrameSp:
        .skip   2
Tss:    .skip   104                     /* never read at level 0 */

        .section .pages,"aw",@nobits
Level0Pages:
        .skip   3 * 4096

        .section .note.GNU-stack,"",@progbits
