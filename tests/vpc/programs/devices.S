// Opens the name in its command tail and writes: CF AX of the open (then ends with status 1 if
// it failed), CF DX of AH=44h AL=00h, DX AX after a seek to the end, CF AX of a 4-byte read
// from the start, CF of the close.
#include "mz.inc"
start:
    TAIL_AS_NAME name
    mov $0x3D00, %ax
    mov $OFF(name), %dx
    int $0x21
    setc %cl
    EMIT_CARRY
    EMIT %ax
    test %cl, %cl
    jz 3f
    EXIT 1
3:  mov %ax, %bp                  // the handle
    mov $0x4400, %ax
    mov %bp, %bx
    int $0x21
    EMIT_CARRY
    EMIT %dx
    mov $0x4202, %ax
    mov %bp, %bx
    xor %cx, %cx
    xor %dx, %dx
    int $0x21
    EMIT %dx
    EMIT %ax
    mov $0x4200, %ax
    mov %bp, %bx
    xor %cx, %cx
    xor %dx, %dx
    int $0x21
    mov $0x3F00, %ax
    mov %bp, %bx
    mov $4, %cx
    mov $OFF(buffer), %dx
    int $0x21
    EMIT_CARRY
    EMIT %ax
    mov $0x3E00, %ax
    mov %bp, %bx
    int $0x21
    EMIT_CARRY
    EXIT 0
COMMON_DATA
buffer:
    .fill 4, 1, 0
name:
    .fill 128, 1, 0
image_end:
