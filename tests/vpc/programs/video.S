// The video BIOS as a program sees it. Writes: AX BX of AH=0Fh; the BIOS data area's mode,
// columns, rows - 1 and CRTC base; DX CX of AH=03h after AH=02h to column 11, row 6 (0-based 10, 5).
// Then draws on the screen: teletype "A" there, three "B" in attribute 1Eh after it with AH=09h,
// reads that cell back with AH=08h (written as AX), and scrolls rows 1 to 3 (0-based 0 to 2) up
// by one, blanking in attribute 70h.
#include "mz.inc"
start:
    SET_DS
    mov $0x0F00, %ax
    int $0x10
    EMIT %ax
    EMIT %bx
    mov $0x40, %ax
    mov %ax, %es
    movzbw %es:0x49, %ax
    EMIT %ax
    EMIT %es:0x4A
    movzbw %es:0x84, %ax
    EMIT %ax
    EMIT %es:0x63
    mov $0x0200, %ax
    xor %bh, %bh
    mov $0x050A, %dx
    int $0x10
    mov $0x0300, %ax
    xor %bh, %bh
    int $0x10
    EMIT %dx
    EMIT %cx
    EMIT %es:0x50                 // the BIOS keeps the cursor there too
    mov $0x0E41, %ax
    xor %bh, %bh
    int $0x10
    mov $0x0942, %ax
    mov $0x001E, %bx
    mov $3, %cx
    int $0x10
    mov $0x0800, %ax
    xor %bh, %bh
    int $0x10
    EMIT %ax
    mov %es:0x4A, %cx             // a row of "X" on row 2 (0-based 1), straight into video memory
    mov %cx, %di
    shl $1, %di
    mov $0xB800, %ax
    mov %ax, %es
    mov $0x0758, %ax
    cld
    rep stosw
    mov $0x0601, %ax
    mov $0x7000, %bx
    mov $0x0000, %cx
    mov $0x024F, %dx
    int $0x10
    EXIT 0
COMMON_DATA
image_end:
