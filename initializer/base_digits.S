/* WriteBaseDigits: the first three hexadecimal digits of the I/O base in
   AX, upper case, at ES:DI; the text holds the fourth, which is 0 for
   every base, a multiple of 16. Both initializers name their base with it.
   Near call; AX, CX and DI change. */
        .code16
        .section .text.base_digits,"ax",@progbits
        .globl  WriteBaseDigits
WriteBaseDigits:
        movw    $3, %cx
1:      rolw    $4, %ax
        pushw   %ax
        andb    $0x0F, %al
        cmpb    $10, %al                /* 0-9 to '0'-'9', 10-15 to 'A'-'F' */
        sbbb    $0x69, %al
        das
        stosb
        popw    %ax
        loop    1b
        retw

        .section .note.GNU-stack,"",@progbits
