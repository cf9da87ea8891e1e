/* void ReadFiles(), void ReportFiles()

   The I/O base built into ZARMOINI.COM, ZARMOW.EXE and ZARMOWIN.EXE
   beside the status tool, read at the patch table's offsets (files.h pins
   the layout of its rows that this reads): each patch point's word less
   its addend. ReadFiles fills Files, the bases' summary that the verdict
   needs, and each file's state; ReportFiles writes the Files line. */
#include "checker/line.h"
#include "zarmo/shipped.h"

        .code16
        .set    kRows, 3
        .set    kRowSize, 28
        .set    kPointCount, 8
        .set    kPoints, 12
        .set    kPointSize, 8
        .set    kAddend, 4
        .set    kZarmowRow, 1           /* the rows: zarmoini, zarmow, zarmowin */
        .set    kCapacity, 80           /* the folder's room in Path */
        .set    kRead, 0                /* a file's states */
        .set    kMissing, 1
        .set    kShort, 2
        .set    kReference, 0           /* Files, as files.h has it */
        .set    kFound, 2
        .set    kAgree, 3

        .section .text.files,"ax",@progbits
        .globl  _Z9ReadFilesv, _Z11ReportFilesv
_Z9ReadFilesv:
        pushal
        movl    $Path, %eax
        movl    $kCapacity, %edx
        calll   _ZN8platform13ProgramFolderEPcj
        movb    %al, Folder
        movw    $ZARMO_IO_BASE, Files + kReference
        movb    $1, Files + kAgree
        movw    $PatchTable, %si
        xorw    %bp, %bp                /* BP: the row */
Row:    callw   OpenRow
        movb    $kMissing, State
        jc      3f
        xchgw   %ax, %bx                /* BX: the handle */
        movb    $kRead, State
        leaw    kPoints(%si), %di
        movw    $Bases, %cx
        movw    %cx, Next
1:      movw    2(%di), %cx
        movw    (%di), %dx
        movw    $0x4200, %ax            /* to the point's offset */
        int     $0x21
        jc      2f
        movb    $0x3F, %ah              /* its word */
        movw    $2, %cx
        movw    $Word, %dx
        int     $0x21
        jc      2f
        cmpw    $2, %ax
        je      4f
2:      movb    $kShort, State
4:      movw    Word, %ax
        subw    kAddend(%di), %ax
        xchgw   Next, %di
        stosw
        xchgw   Next, %di
        addw    $kPointSize, %di
        movzbw  kPointCount(%si), %ax
        shlw    $3, %ax
        addw    %si, %ax
        addw    $kPoints, %ax
        cmpw    %ax, %di
        jb      1b
        movb    $0x3E, %ah
        int     $0x21
3:      movb    State, %al
        movb    %al, States(%bp)
        movw    Bases, %ax
        movw    %bp, %bx
        shlw    %bx
        movw    %ax, FileBases(%bx)
        cmpb    $kRead, State
        jne     6f
        cmpb    $0, Files + kFound
        jne     5f
        movw    %ax, Files + kReference
/* Every word of the file against the reference: ZARMOW.EXE's once it was
   read, else the first file's. */
5:      movw    $Bases, %bx
        movb    kPointCount(%si), %cl
7:      movw    (%bx), %dx
        cmpw    %dx, Files + kReference
        je      8f
        movb    $0, Files + kAgree
8:      incw    %bx
        incw    %bx
        decb    %cl
        jnz     7b
        cmpw    $kZarmowRow, %bp
        jne     9f
        movw    %ax, Files + kReference
9:      movb    $1, Files + kFound
6:      addw    $kRowSize, %si
        incw    %bp
        cmpw    $kRows, %bp
        jb      Row
        popal
        retl

/* The file of row SI opened for reading: CF and AX as DOS leaves them. */
OpenRow:
        callw   NameRow
        movw    $Path, %dx
        movw    $0x3D00, %ax
        int     $0x21
        retw

/* The name of row SI after the folder, upper-cased as the manual writes
   it; DX points at it. */
NameRow:
        pushw   %si
        pushw   %di
        movw    (%si), %si
        movzbw  Folder, %di
        addw    $Path, %di
        movw    %di, %dx
1:      lodsb
        cmpb    $'a', %al
        jb      2f
        subb    $'a' - 'A', %al
2:      stosb
        testb   %al, %al
        jnz     1b
        popw    %di
        popw    %si
        retw

/* Each file with its base, or why it has none. */
_Z11ReportFilesv:
        pushal
        pushl   $FilesLabel
        calll   _Z3SayPKcz
        popl    %eax
        movw    $PatchTable, %si
        xorw    %bp, %bp
        movl    $Empty, %ecx            /* ECX: the separator */
1:      callw   NameRow
        movw    %bp, %bx
        shlw    %bx
        movzwl  FileBases(%bx), %eax
        movl    $WithBase, %edi
        movb    States(%bp), %bl
        cmpb    $kRead, %bl
        je      3f
        movl    $Missing, %eax
        cmpb    $kMissing, %bl
        je      4f
        movl    $TooShort, %eax
4:      movl    $WithReason, %edi
3:      pushl   %eax
        pushl   %edx
        pushl   %ecx
        pushl   %edi
        calll   _Z3SayPKcz
        addw    $16, %sp
        movl    $Comma, %ecx
        addw    $kRowSize, %si
        incw    %bp
        cmpw    $kRows, %bp
        jb      1b
        pushl   $LineEnd
        calll   _Z3SayPKcz
        popl    %eax
        popal
        retl

        .section .rodata.files,"a",@progbits
FilesLabel:     .asciz  FILES
WithBase:       .asciz  TEXT TEXT " " HEX4
WithReason:     .asciz  TEXT TEXT " " TEXT
Missing:        .asciz  "missing"
TooShort:       .asciz  "too short"
Comma:          .ascii  ", "
Empty:          .byte   0
LineEnd:        .asciz  CRLF

        .section .bss.files,"aw",@nobits
/* The folder of the status tool and a file name after it. */
Path:   .skip   kCapacity + 13
Folder: .skip   1
        .globl  Files
Files:  .skip   4
States: .skip   kRows
        .balign 2
FileBases:      .skip   2 * kRows
Bases:  .skip   4
Word:   .skip   2
Next:   .skip   2
State:  .skip   1

        .section .note.GNU-stack,"",@progbits
