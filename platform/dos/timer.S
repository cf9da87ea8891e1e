/* uint32_t platform::CountCoreClocks()

   This counts time-stamp ticks while counter 2 of the 8254 runs down in
   mode 0: the output goes low when the mode byte is written, the first
   input clock after the count N loads it, and the output, bit 5 of port
   61h, goes high N + 1 clocks of 1,193,182 Hz after the count was written.
   With N = 11931 that is 10.000 ms. Counter 0, the system clock, is not
   touched.

   Interrupts are off only from the mode byte to the first RDTSC, and for
   each look at the output up to the second, so that no handler runs
   between a reading of the timer and one of the counter; between the
   looks they are on. A counter that does not run (its output high from
   the start, or not high after three BIOS ticks) gives 0, as does a
   difference of the full 64-bit counts that does not fit 32 bits. Port
   61h is put back as it was; the speaker (bit 1) stays off meanwhile. */
        .code16
        .set    kCount, 11931
        .set    kTicks, 3
        .set    kBiosTicks, 0x46C       /* 0000:046C, ticks since midnight */
        .section .text.timer,"ax",@progbits
        .globl  _ZN8platform15CountCoreClocksEv
_ZN8platform15CountCoreClocksEv:
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushl   %ebp
        pushw   %es
        xorw    %ax, %ax
        movw    %ax, %es
        inb     $0x61, %al
        movb    %al, %bl                /* BL: port 61h as it was */
        andb    $0xFC, %al
        orb     $1, %al
        outb    %al, $0x61              /* the gate open, the speaker off */
        movw    %es:kBiosTicks, %bp
        cli
        movb    $0xB0, %al              /* counter 2, low then high, mode 0 */
        outb    %al, $0x43
        movb    $kCount & 0xFF, %al
        outb    %al, $0x42
        movb    $kCount >> 8, %al
        outb    %al, $0x42
        rdtsc
        sti
        movl    %eax, %esi
        movl    %edx, %edi              /* EDI:ESI: the count at the start */
        inb     $0x61, %al
        testb   $0x20, %al
        jnz     3f
1:      cli
        inb     $0x61, %al
        testb   $0x20, %al
        jnz     2f
        sti
        movw    %es:kBiosTicks, %ax
        subw    %bp, %ax
        cmpw    $kTicks, %ax
        jb      1b
        jmp     3f
2:      rdtsc
        sti
        subl    %esi, %eax
        sbbl    %edi, %edx
        jz      4f
3:      xorl    %eax, %eax
4:      xchgl   %eax, %ecx
        movb    %bl, %al
        outb    %al, $0x61
        xchgl   %eax, %ecx
        popw    %es
        popl    %ebp
        popl    %edi
        popl    %esi
        popl    %ebx
        retl

        .section .note.GNU-stack,"",@progbits
