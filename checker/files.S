/* ReadFiles, ReportFiles: near calls from checker.S that may change any
   register.

   The I/O base built into ZARMOINI.COM, ZARMOW.EXE and ZARMOWIN.EXE
   beside the status tool, read at the patch table's offsets (layout.h pins
   the layout of its rows that this reads): each patch point's word less
   its addend. ReadFiles fills Files, the bases' summary that the verdict
   needs, and each file's state; ReportFiles writes the Files line. */
#include "checker/layout.h"
#include "checker/line.h"
#include "zarmo/shipped.h"

        .code16
        .set    kZarmowRow, 1           /* the rows: zarmoini, zarmow, zarmowin */
        .set    kCapacity, 80           /* the folder's room in Path */
        .set    kRead, 0                /* a file's states */
        .set    kMissing, 1
        .set    kShort, 2

        .section .text.files,"ax",@progbits
        .globl  ReadFiles, ReportFiles
ReadFiles:
        callw   ProgramFolder
        movw    $PatchTable, %si
        xorw    %bp, %bp                /* BP: the row */
Row:    callw   OpenRow
        movb    $kMissing, State
        jc      3f
        xchgw   %ax, %bx                /* BX: the handle */
        movb    $kRead, State
        leaw    ROW_POINTS(%si), %di    /* DI: the point; Next: its base */
        movb    ROW_POINT_COUNT(%si), %al
        movb    %al, Left
        movw    $Bases, Next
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
4:      movw    Word, %ax               /* a short file's bases count for nothing */
        subw    POINT_ADDEND(%di), %ax
        xchgw   Next, %di
        stosw
        xchgw   Next, %di
        addw    $POINT_SIZE, %di
        decb    Left
        jnz     1b
        movb    $0x3E, %ah              /* closed */
        int     $0x21
3:      movb    State, %al
        movb    %al, States(%bp)
        movw    Bases, %ax
        movw    %bp, %bx
        shlw    %bx
        movw    %ax, FileBases(%bx)
        cmpb    $kRead, State
        jne     6f
        cmpb    $0, Files + FILES_FOUND
        jne     5f
        movw    %ax, Files + FILES_REFERENCE
/* Every word of the file against the reference: ZARMOW.EXE's once it was
   read, else the first file's. */
5:      movw    $Bases, %bx
        movb    ROW_POINT_COUNT(%si), %cl
7:      movw    (%bx), %dx
        cmpw    %dx, Files + FILES_REFERENCE
        je      8f
        movb    $0, Files + FILES_AGREE
8:      incw    %bx
        incw    %bx
        decb    %cl
        jnz     7b
        cmpw    $kZarmowRow, %bp
        jne     9f
        movw    %ax, Files + FILES_REFERENCE
9:      movb    $1, Files + FILES_FOUND
6:      addw    $ROW_SIZE, %si
        incw    %bp
        cmpw    $ROWS, %bp
        jb      Row
        retw

/* The environment (its segment is the PSP's word at 2Ch) holds strings,
   each ended by a NUL, then a NUL; from DOS 3 on the word 1 and the
   program's full path follow. The path goes to Path, at most kCapacity
   characters of it, and Folder receives its length up to its last
   backslash, 0 where there is no path or it does not fit. DS points at
   the environment meanwhile; ES, the program's, receives. */
ProgramFolder:
        movw    $kCapacity, %cx         /* CX: the room left */
        movw    $Path, %di
        movw    %di, %dx                /* DX: just after the last backslash */
        pushw   %ds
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
6:      movw    $Path, %dx
5:      popw    %ds
        subw    $Path, %dx
        movb    %dl, Folder
        retw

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
ReportFiles:
        movw    $FilesLabel, %si
        callw   SayNear
        movw    $PatchTable, %si
        xorw    %bp, %bp
        movw    $Empty, %bx             /* BX: the separator */
1:      callw   NameRow
        pushw   %si
        movw    %bp, %di
        shlw    %di
        movzwl  FileBases(%di), %ecx
        movw    $WithBase, %si
        movb    States(%bp), %al
        cmpb    $kRead, %al
        je      2f
        movw    $WithReason, %si
        movw    $Missing, %cx
        cmpb    $kMissing, %al
        je      2f
        movw    $TooShort, %cx
2:      callw   SayNear
        popw    %si
        movw    $Comma, %bx
        addw    $ROW_SIZE, %si
        incw    %bp
        cmpw    $ROWS, %bp
        jb      1b
        movw    $LineEnd, %si
        jmp     SayNear

        .section .rodata.files,"a",@progbits
FilesLabel:     .asciz  FILES
WithBase:       .asciz  TEXT TEXT " " HEX4
WithReason:     .asciz  TEXT TEXT " " TEXT
Missing:        .asciz  "missing"
TooShort:       .asciz  "too short"
Comma:          .asciz  ", "

        .section .data.files,"aw",@progbits
/* The shipped base, and agreement, until a file says otherwise. */
        .globl  Files
Files:  .word   ZARMO_IO_BASE
        .byte   0, 1

        .section .bss.files,"aw",@nobits
/* The folder of the status tool and a file name after it. */
Path:   .skip   kCapacity + 13
Folder: .skip   1
States: .skip   ROWS
        .balign 2
FileBases:      .skip   2 * ROWS
Bases:  .skip   4
Word:   .skip   2
Next:   .skip   2
Left:   .skip   1
State:  .skip   1

        .section .note.GNU-stack,"",@progbits
