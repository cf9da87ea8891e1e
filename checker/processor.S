/* ReportProcessor, a near call from checker.S that may change any
   register.

   The Processor line: the vendor, family, model and stepping that CPUID
   gives, with their extended fields as they are shown, or which processor
   has no CPUID; then whether this is a K6-2+ or K6-III+ by the suite's
   one check. The L2 size that CPUID 8000_0006h gives, in KiB, tells the
   two apart: 128 on the K6-2+, 256 on the K6-III+; the leaf may be
   missing. Processor receives the findings (layout.h). */
#include "checker/layout.h"
#include "checker/line.h"

        .code16
        .set    kNotK6Access, 1         /* platform::RegisterAccess::NotK6 */
        .section .text.processor,"ax",@progbits
        .globl  ReportProcessor
ReportProcessor:
        xorl    %eax, %eax
        callw   Cpuid
        testb   %al, %al
        jnz     1f
        calll   _ZN8platform15HasCacheControlEv
        movl    $386, %ebx
        testb   %al, %al
        jz      2f
        movw    $486, %bx
2:      movw    $NoCpuid, %si
        callw   SayNear
        jmp     Name

1:      movw    $Id + 4, %si            /* the vendor: EBX, EDX, ECX */
        movw    $Vendor, %di
        movsl
        movw    $Id + 12, %si
        movsl
        movw    $Id + 8, %si
        movsl
        movl    $1, %eax
        callw   Cpuid
        movl    Id, %eax                /* the signature */
        movzbl  %ah, %edx
        andb    $15, %dl                /* EDX: the family */
        movzbl  %al, %ecx
        shrb    $4, %cl                 /* ECX: the model */
        movl    %eax, %ebx
        shrl    $12, %ebx               /* BH: the extended family */
        cmpb    $15, %dl
        jne     3f
        addb    %bh, %dl
        adcb    $0, %dh
3:      cmpw    $6, %dx
        jb      4f
        andb    $0xF0, %bl              /* BL: the extended model, shifted */
        orb     %bl, %cl
4:      andl    $15, %eax               /* EAX: the stepping */
        movw    $Vendor, %bx
        movw    $Signature, %si
        callw   SayNear
        testb   $0x10, Id + 12          /* EDX: the time-stamp counter */
        setnz   Processor + PROCESSOR_TSC
        calll   _ZN8platform19ProbeRegisterAccessEv
        cmpb    $kNotK6Access, %al
        setne   Processor + PROCESSOR_K6

Name:   movw    $kNotK6, %bx
        cmpb    $0, Processor + PROCESSOR_K6
        je      5f
        movl    $0x80000000, %eax
        callw   Cpuid
        movw    $Either, %bx
        cmpl    $0x80000006, Id
        jb      5f
        movl    $0x80000006, %eax
        callw   Cpuid
        movw    Id + 10, %ax            /* ECX's high word: the L2 size */
        testw   %ax, %ax
        jz      5f
        movw    $K62, %bx
        cmpw    $256, %ax
        jb      5f
        movw    $K63, %bx
5:      movw    $NameLine, %si
        jmp     SayNear

/* CPUID leaf EAX into Id where the processor has the instruction; AL
   tells whether it has. */
Cpuid:  movl    $Id, %edx
        calll   _ZN8platform9ReadCpuidEjPNS_6TCpuidE
        retw

        .section .rodata.processor,"a",@progbits
        .globl  kNotK6
kNotK6:         .asciz  "not a K6-2+/K6-III+"
NoCpuid:        .asciz  PROCESSOR "a " DECIMAL " without CPUID, "
Signature:      .asciz  PROCESSOR TEXT " family " DECIMAL " model " DECIMAL " stepping " DECIMAL ", "
NameLine:       .asciz  TEXT CRLF
K63:            .asciz  "a K6-III+"
K62:            .asciz  "a K6-2+"
Either:         .asciz  "a K6-2+ or K6-III+"

        .section .bss.processor,"aw",@nobits
        .globl  Processor
Processor:      .skip   2
/* What CPUID last gave, and the vendor's twelve characters with a NUL. */
Id:             .skip   16
Vendor:         .skip   13

        .section .note.GNU-stack,"",@progbits
