/* SayNear, SayArgs

   Write one call's text with a single DOS write: the format's printable
   characters as they are, CR LF for each LF, a label padded to the value
   column for each label code, and for each value code its argument, a
   dword, in that code's form (line.h lists the codes). The format is at
   SI. SayNear takes up to four arguments in EBX, EDX, ECX and EAX, in
   this order, and keeps every register; SayArgs takes them from BP on
   and may change any. */
        .code16
        .set    kValueColumn, 14
        .set    kText, 1                /* line.h's TEXT, DECIMAL and TENTHS, */
        .set    kDecimal, 2
        .set    kTenths, 6
        .set    kFirstLabel, 0x10       /* and PROCESSOR, the first label */
        .section .text.say,"ax",@progbits
        .globl  SayNear, SayArgs
SayNear:
        pushal
        movw    %sp, %bp
        addw    $16, %bp                /* PUSHAD's EBX, EDX, ECX, EAX */
        callw   SayArgs
        popal
        retw

SayArgs:
        movw    $Out, %di
Next:   lodsb
        cmpb    $' ', %al
        jae     Put
        cmpb    $'\n', %al
        je      Crlf
        cmpb    $kFirstLabel, %al
        jae     Label
        testb   %al, %al
        jz      Done
        movzbw  %al, %bx                /* BX: the value code */
        movl    (%bp), %eax             /* BP: the next argument */
        addw    $4, %bp
        cmpb    $kText, %bl
        je      Text
        cmpb    $kTenths, %bl
        jne     1f
        movl    $10, %ecx
        xorl    %edx, %edx
        divl    %ecx
        pushw   %dx                     /* the tenths digit */
        movb    $kDecimal, %bl
        callw   PutNumber
        movb    $'.', %al
        stosb
        xorl    %eax, %eax
        popw    %ax
        movb    $kDecimal, %bl
1:      callw   PutNumber
        jmp     Next

Text:   pushw   %si
        movw    %ax, %si
        callw   PutString
        popw    %si
        jmp     Next

/* The label list is walked to the code's entry. */
Label:  pushw   %si
        movw    $Labels, %si
        subb    $kFirstLabel, %al
        cbtw
        xchgw   %ax, %cx
        jcxz    1f
2:      lodsb
        testb   %al, %al
        jnz     2b
        loop    2b
1:      callw   PutString
        popw    %si
3:      cmpw    $Out + kValueColumn, %di
        jae     Next
        movb    $' ', %al
        stosb
        jmp     3b

Crlf:   movb    $'\r', %al
        stosb
        movb    $'\n', %al
Put:    stosb
        jmp     Next

Done:   movw    $Out, %dx
        movw    %di, %cx
        subw    %dx, %cx
        movb    $0x40, %ah
        movw    $1, %bx
        int     $0x21
        retw

/* Copies the string at SI up to its NUL. */
PutString:
        lodsb
        testb   %al, %al
        jz      1f
        stosb
        jmp     PutString
1:      retw

/* EAX in the form of value code BL: at least that many digits of its
   radix, more where the value needs them. */
PutNumber:
        shlw    %bx
        movw    Forms - 2 * kDecimal(%bx), %cx  /* CL: radix, CH: digits */
        movzbl  %cl, %ebx
        movb    $0, %cl                 /* CL: the digits pushed */
1:      xorl    %edx, %edx
        divl    %ebx
        pushw   %dx
        incb    %cl
        cmpb    %ch, %cl
        jb      1b
        testl   %eax, %eax
        jnz     1b
2:      popw    %ax
        cmpb    $10, %al                /* 0..15 to '0'..'9', 'A'..'F' */
        sbbb    $0x69, %al
        das
        stosb
        decb    %cl
        jnz     2b
        retw

        .section .rodata.say,"a",@progbits
/* Radix and fewest digits of DECIMAL, HEX4, HEX8 and HEX2. */
Forms:  .byte   10, 1, 16, 4, 16, 8, 16, 2
/* In the order of line.h's label codes. */
Labels: .asciz  "Processor:"
        .asciz  "Mode:"
        .asciz  "I/O block:"
        .asciz  "Control port:"
        .asciz  "Marker file:"
        .asciz  "Core clock:"
        .asciz  "Files:"
        .asciz  "Mismatch:"
        .asciz  "Verdict:"

        .section .bss.say,"aw",@nobits
/* One call's text: the longest is a line with its label. */
Out:    .skip   128

        .section .note.GNU-stack,"",@progbits
