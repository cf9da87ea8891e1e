/* These routines take the privileged steps (WRMSR, moves to CR0, WBINVD)
   to privilege level 0.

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

   platform::CanRunPrivileged (mode.S) finds out which, once, and calls
   Level0BuildTables here once a server has answered: it looks for room
   for the tables, builds them and asks for the server's protected-mode
   interface (DE01h) and the physical addresses of the two page tables
   (DE06h). Real mode pays for none of it: the tables are built, and their
   memory cleared, only once a server has answered. A server that refuses
   its interface counts as none; one that refuses the switch itself
   (DE0Ch) is the refusing server.

   The tables need 12.25 KiB, so that two aligned pages and the IDT fit
   anywhere, and only memory the program owns will do. A program (its
   Level0MemoryEnd 0) uses Level0Area in its own segment when its block,
   which ends at the paragraph in PSP:0002h, spans the whole segment;
   loaded high into a small block its stack lies at the block's top, in
   the tables' way, so it allocates a block of their size instead. A
   driver sets Level0MemoryEnd to the end address DOS passes it and has
   no other memory. Without room, Level0Stop gets the no-room line.

   An exception at level 0 goes through the IDT's gates to Fault, which
   abandons the step, puts CR0 back and returns to virtual-8086 mode as
   usual; Level0Stop then gets the fault line. Level0Stop prints the line
   and ends the program with AL as its exit code; the driver, which
   cannot end so, has one of its own.

   Steps take no arguments, touch no segment register and call neither
   DOS nor the BIOS: interrupts stay off from before the switch to after
   the return, and the program's interrupt table is not there meanwhile.
   Step is called near with a 32-bit return address, as the compiler
   calls. */
#include "platform/dos/mode.inc"

        .code16
        .section .text.level0,"ax",@progbits
        .globl  _ZN8platform13RunPrivilegedEPFvvE
        .globl  _ZN8platform16RunUninterruptedEPFvvE
        .globl  Level0MemoryEnd, Level0Stop, Level0NoRoom, Level0Area
        .globl  Level0BuildTables
        .weak   Level0Stop

        /* These are the selectors of the client's part of the GDT. */
        .set    kCode, 0x20
        .set    kData, 0x28
        .set    kFlat, 0x30
        .set    kTss, 0x38
        .set    kStack, 0x40
        /* The IDT has gates only for the processor's 32 vectors, because
           interrupts stay off at level 0. The page directory and the page
           table need two aligned pages. */
        .set    kVectors, 32
        .set    kAreaBytes, 4095 + 2 * 4096
        /* The stack a program in a small block needs under its block's
           end, past its variables. */
        .set    kStackRoom, 1024
        .set    kAreaParagraphs, (kAreaBytes + 15) / 16
        /* These are the exit codes for too little room for the tables and
           for an exception at level 0. */
        .set    kNoRoomCode, 3
        .set    kFaultCode, 4

/* Level0BuildTables looks for room first, then builds the GDT and the IDT
   and the two pages in memory the program owns, and asks for the server's
   interface and the tables' linear addresses. It returns ZF set when done,
   and clear when the server refused. It takes the place of mode.S's
   stand-in, which a program that never switches gets instead. */
Level0BuildTables:
        /* AX: the paragraphs from DS to the end of the memory, CX the
           bytes needed below it. A driver has no more than that. A
           program's block ends at PSP:0002h; one smaller than the segment
           has the stack at its top, so the tables go to a block of their
           own, but the variables must fit under the stack. */
        movw    %ds, %dx
        movw    Level0MemoryEnd, %ax
        movw    %ax, %bp
        movw    $Level0Area + kAreaBytes, %cx
        testw   %ax, %ax
        jnz     1f
        movw    2, %ax
        movw    $Level0Area + kStackRoom, %cx
1:      subw    %dx, %ax
        jb      NoRoom
        cmpw    $0x1000, %ax
        jae     2f
        shlw    $4, %ax
        cmpw    %cx, %ax
        jb      NoRoom
        testw   %bp, %bp
        jnz     2f
        movb    $0x48, %ah
        movw    $kAreaParagraphs, %bx
        int     $0x21
        jc      NoRoom
        jmp     3f
2:      movw    $Level0Area, %ax
        shrw    $4, %ax
        addw    %dx, %ax
3:      addw    $0xFF, %ax
        movb    $0, %al
        movw    %ax, %bp                /* BP: the directory's page */

        pushw   %ds
        popw    %es
        movw    $OurDescriptors, %si
        movw    $Gdt + 8 * 4, %di
        movw    $(GdtEnd - Gdt - 8 * 4) / 2, %cx
        rep movsw
        /* Every gate is a 32-bit interrupt gate: the server's own 32-bit
           code runs under this IDT too, and a 16-bit gate would cut its
           EIP. The NMI is dismissed; the rest are faults. DI: Idt. */
        movb    $kVectors, %cl
4:      movw    $Fault, %ax
        stosw
        movw    $kCode, %ax
        stosw
        movw    $0x8E00, %ax
        stosw
        xorw    %ax, %ax
        stosw
        loop    4b
        movw    $Nmi, Idt + 2 * 8

        movw    %bp, %es
        xorw    %di, %di
        xorl    %eax, %eax
        movw    $2 * 1024, %cx          /* the directory and the table */
        rep stosl

        movw    %es, %ax
        incb    %ah
        movw    %ax, %es                /* ES:0: the page table */
        xorw    %di, %di
        movw    $Gdt + 8, %si           /* the server's three slots */
        movw    $0xDE01, %ax
        int     $0x67
        movl    %ebx, ServerEntry
        testb   %ah, %ah
        jnz     6f
        movw    %bp, %cx
        xchgb   %cl, %ch                /* the page's number */
        pushw   %cx                     /* kept for the next page's */
        movw    $0xDE06, %ax
        int     $0x67
        popw    %cx
        movl    %edx, StructCr3
        testb   %ah, %ah
        jnz     6f
        incw    %cx
        movw    $0xDE06, %ax
        int     $0x67
        testb   %ah, %ah
        jnz     6f
        movb    $7, %dl                 /* present, writable, user */
        movw    %bp, %es
        movl    %edx, %es:0             /* directory entry 0 */

        xorl    %ebx, %ebx
        movw    %ds, %bx
        shll    $4, %ebx                /* EBX: the data segment's base */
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
        movw    $Offsets, %si
        movw    $(OffsetsEnd - Offsets) / 2, %cx
5:      lodsw
        xchgw   %ax, %di
        addl    %ebx, (%di)
        loop    5b
        xorb    %ah, %ah                /* ZF: done */
6:      retw

NoRoom:
Level0NoRoom:
        movw    $noRoom, %dx
        movb    $kNoRoomCode, %al
        jmp     Level0Stop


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

/* RunPrivileged writes nothing before CanRunPrivileged has found room, so
   that a refusal leaves memory as it was. */
_ZN8platform13RunPrivilegedEPFvvE:
        pushl   %eax
        calll   _ZN8platform16CanRunPrivilegedEv
        popl    %edx
        testb   %al, %al
        jz      9f
        xchgl   %edx, %eax
        cmpb    $kModeReal, Level0State
        je      _ZN8platform16RunUninterruptedEPFvvE
        movl    %eax, Step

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
        movw    $Back, %ax
        pushl   %eax
        movw    %sp, FrameSp
        /* LTR faults on a TSS marked busy, and a server may leave it so. */
        movb    $0x89, Gdt + kTss + 5
        movl    StructLinear, %esi
        movw    $0xDE0C, %ax
        int     $0x67
        /* Only a refusal comes back here. */
        addw    $9 * 4, %sp
        movb    $kModeRefused, Level0State
        xorw    %ax, %ax
        jmp     1f

/* The server enters here in protected mode, at level 0 with interrupts
   off, on its own stack, where nothing may be pushed; so our own segments
   come first. */
ProtectedEntry:
        movw    $RunStep, %cx
        jmp     OwnSegments
RunStep:
        movl    %cr0, %eax
        movl    %eax, EntryCr0
        calll   *Step
        /* The server reads its own variables through DS first. */
ToServer:
        movw    $kFlat, %ax
        movw    %ax, %ds
        movw    $0xDE0C, %ax
        lcalll  *%cs:ServerEntry

/* An exception at level 0 comes here: the step is abandoned where it
   stood, and CR0 goes back to what the server handed over, caches on. */
Fault:  movw    $Abandon, %cx
        jmp     OwnSegments
Abandon:
        movl    EntryCr0, %eax
        movl    %eax, %cr0
        movw    %sp, %bp
        movw    $FaultBack, (%bp)       /* the frame's V86 EIP */
        jmp     ToServer

/* OwnSegments loads DS, ES and SS:ESP of our own, with the return frame on
   top, and goes on at CX. LSS loads SS and ESP in one instruction, so that
   no NMI finds our SS with the server's ESP, whatever the processor holds
   off after a move to SS. */
OwnSegments:
        movw    $kData, %ax
        movw    %ax, %ds
        movw    %ax, %es
        lssl    FrameSp, %esp
        cld
        jmp     *%cx

/* The server comes back here in virtual-8086 mode, with the frame's
   segments and SP. */
Back:   movb    $1, %al
1:      popl    %esi
        popfw
9:      retl

FaultBack:
        sti
        movw    $fault, %dx
        movb    $kFaultCode, %al
        jmp     Level0Stop

/* In real mode, or where level 0 cannot be reached, the step runs where the
   program is, with only the interrupts off. */
_ZN8platform16RunUninterruptedEPFvvE:
        pushfw
        cli
        calll   *%eax
        popfw
        movb    $1, %al
        retl

/* An NMI at level 0 is dismissed, as the step has nothing to do with it. */
Nmi:    iretl

/* Level0Stop prints the line at DX and ends the program with AL as its
   exit code. A program that ends otherwise brings its own. */
        .section .text.level0_stop,"ax",@progbits
Level0Stop:
        pushw   %ax
        movb    $0x09, %ah
        int     $0x21
        popw    %ax
        movb    $0x4C, %ah
        int     $0x21

        .section .rodata.level0,"a",@progbits
Offsets:
        .word   GdtrBase, IdtrBase, StructGdtr, StructIdtr, StructLinear
OffsetsEnd:
noRoom: .ascii  "VCPI: too little memory\r\n$"
fault:  .ascii  "VCPI: fault at level 0\r\n$"

        .section .data.level0,"aw",@progbits
Level0MemoryEnd:
        .word   0                       /* a paragraph; 0: a program's block */
/* Our part of the GDT, copied behind the null descriptor and the
   server's three slots (DE01h fills them). A descriptor's words: limit
   15..0, base 15..0, access << 8 | base 23..16, base 31..24 << 8 |
   flags << 4 | limit 19..16. */
OurDescriptors:
        .word   0xFFFF, 0, 0x9A00, 0x0000 /* code, 16-bit, readable */
        .word   0xFFFF, 0, 0x9200, 0x0000 /* data */
        .word   0xFFFF, 0, 0x9200, 0x00CF /* flat 4 GB, for the way back */
        .word   0x0067, 0, 0x8900, 0x0000 /* 32-bit TSS, available */
        .word   0xFFFF, 0, 0x9200, 0x0000 /* stack */
        .balign 2
Gdtr:   .word   GdtEnd - Gdt - 1
GdtrBase:
        .long   Gdt
Idtr:   .word   kVectors * 8 - 1
IdtrBase:
        .long   Idt
/* The switch call DE0Ch reads this structure: CR3, the GDTR and IDTR
   images' linear addresses, LDTR, TR, the entry's EIP and CS. */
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
/* The server's protected-mode entry is its offset and the selector of its
   first slot. */
ServerEntry:
        .long   0
        .word   8
StructLinear:
        .long   Struct
/* Our stack for level 0, as LSS takes it: ESP, whose low word RunPrivileged
   fills in before each switch, and the selector. */
FrameSp:
        .long   0
        .word   kStack

/* These are written before they are read, so nothing clears them at the
   start. */
        .section .noinit.level0,"aw",@nobits
        .balign 8
Gdt:    .skip   8 * 9
GdtEnd:
Idt:    .skip   kVectors * 8
Step:   .skip   4
EntryCr0:
        .skip   4
        .balign 4
Tss:    .skip   104                     /* never read at level 0 */
        .balign 16
Level0Area:
        .skip   kAreaBytes

        .section .note.GNU-stack,"",@progbits
