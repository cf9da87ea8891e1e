/* size_t platform::ProgramFolder(char *buffer, size_t capacity)

   The environment (its segment is the PSP's word at 2Ch) holds strings,
   each ended by a NUL, then a NUL; from DOS 3 on the word 1 and the
   program's full path follow. The path goes to the buffer (EAX), at most
   capacity (EDX) characters of it; the result is the length up to its
   last backslash, 0 where there is no path or it does not fit. DS points
   at the environment meanwhile; ES, the program's, receives. */
        .code16
        .section .text.folder,"ax",@progbits
        .globl  _ZN8platform13ProgramFolderEPcj
_ZN8platform13ProgramFolderEPcj:
        pushl   %esi
        pushl   %edi
        pushl   %ebx
        pushw   %ds
        movw    %dx, %cx                /* CX: the room left */
        movw    %ax, %di
        movw    %ax, %bx                /* BX: the buffer */
        movw    %ax, %dx                /* DX: just after the last backslash */
        movw    PspEnvironment, %ds
        xorw    %si, %si
1:      lodsb
        testb   %al, %al
        jz      3f                      /* the empty string: the list's end */
2:      lodsb
        testb   %al, %al
        jnz     2b
        jmp     1b
3:      cmpb    $1, (%si)
        jne     6f
        incw    %si
        incw    %si
4:      jcxz    6f
        lodsb
        testb   %al, %al
        jz      5f
        stosb
        decw    %cx
        cmpb    $'\\', %al
        jne     4b
        movw    %di, %dx
        jmp     4b
6:      movw    %bx, %dx
5:      subw    %bx, %dx
        movzwl  %dx, %eax
        popw    %ds
        popl    %ebx
        popl    %edi
        popl    %esi
        retl

        .section .note.GNU-stack,"",@progbits
