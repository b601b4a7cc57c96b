// Asks which DOS and Windows it runs on, then looks at the BIOS keyboard buffer's pointers and
// empties it as the tool does (head = tail). Writes: AX BX CX DX after INT 21h AH=30h, AX BX DX
// after AX=3306h, AX after INT 2Fh AX=1600h, the head, tail, start and end pointers, and the
// head and tail once both were set to 002Ah.
#include "mz.inc"
start:
    SET_DS
    mov $0x3000, %ax
    mov $0x1111, %bx
    mov $0x2222, %cx
    mov $0x3333, %dx
    int $0x21
    EMIT %ax
    EMIT %bx
    EMIT %cx
    EMIT %dx
    mov $0x3306, %ax
    mov $0x1111, %bx
    mov $0x3333, %dx
    int $0x21
    EMIT %ax
    EMIT %bx
    EMIT %dx
    mov $0x1600, %ax
    int $0x2F
    EMIT %ax
    mov $0x40, %ax
    mov %ax, %es
    EMIT %es:0x1A
    EMIT %es:0x1C
    EMIT %es:0x80
    EMIT %es:0x82
    movw $0x2A, %es:0x1A
    movw $0x2A, %es:0x1C
    EMIT %es:0x1A
    EMIT %es:0x1C
    EXIT 0
COMMON_DATA
image_end:
