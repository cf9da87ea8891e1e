# manager_probe.com: what a DOS program sees of a memory manager: SMSW's
# low word (PE set only in virtual-8086 mode), the INT 67h vector, and,
# where that is not null, what INT 67h AX=DE00h (VCPI installed?) answers
# in AX. The suite's programs also ask INT 2Fh AX=1600h (Windows) between
# the first two; the probe leaves that out, as DOSBox is no Windows.
        .code16
        .text
        .globl  _start
_start:
        smsw    %ax
        movw    $smsw + 5, %di
        call    hex
        xorw    %ax, %ax
        movw    %ax, %es
        movw    %es:0x67 * 4 + 2, %ax
        movw    $vector + 6, %di
        call    hex
        movw    %es:0x67 * 4, %ax
        movw    $vector + 11, %di
        call    hex
        orw     %es:0x67 * 4 + 2, %ax
        jz      1f
        movw    $0xDE00, %ax
        int     $0x67
        movw    $de00 + 5, %di
        call    hex
1:      movw    %ds, %ax
        movw    %ax, %es
        movb    $0x09, %ah
        movw    $smsw, %dx
        int     $0x21
        movw    $0x4C00, %ax
        int     $0x21

# AX as four hexadecimal digits at DS:DI.
hex:    movw    $4, %cx
2:      rolw    $4, %ax
        movb    %al, %bl
        andb    $0x0F, %bl
        addb    $'0', %bl
        cmpb    $'9', %bl
        jbe     3f
        addb    $'A' - '9' - 1, %bl
3:      movb    %bl, (%di)
        incw    %di
        loop    2b
        ret

smsw:   .ascii  "SMSW ????\r\n"
vector: .ascii  "INT67 ????:????\r\n"
de00:   .ascii  "DE00 ????\r\n$"
