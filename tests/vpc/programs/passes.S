// Three passes over the file named in the command tail, each a read of its first byte and then
// of the byte at 64 KiB (the first of its second block); then the byte at 64 KiB through a second
// handle opened after them. Writes each byte read as a word.
#include "mz.inc"
.macro BYTE_AT handle, high, low
    mov $0x4200, %ax
    mov \handle, %bx
    mov $\high, %cx
    mov $\low, %dx
    int $0x21
    mov $0x3F00, %ax
    mov \handle, %bx
    mov $1, %cx
    mov $OFF(byte), %dx
    int $0x21
    movzbw OFF(byte), %ax
    EMIT %ax
.endm
start:
    TAIL_AS_NAME name
    mov $0x3D00, %ax
    mov $OFF(name), %dx
    int $0x21
    mov %ax, %bp
    mov $3, %si
1:  BYTE_AT %bp, 0, 0
    BYTE_AT %bp, 1, 0
    dec %si
    jnz 1b
    mov $0x3D00, %ax
    mov $OFF(name), %dx
    int $0x21
    mov %ax, %di
    BYTE_AT %di, 1, 0
    EXIT 0
byte:
    .byte 0
COMMON_DATA
name:
    .fill 128, 1, 0
image_end:
