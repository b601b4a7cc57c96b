// Opens the file named in its command tail and writes: handle, size (seek to the end: DX AX),
// position after a seek back to 0, the count and bytes of a 4-byte read, the count of a read of
// the rest (up to 64), CF AX of a 4-byte read after another seek back to 0 (a second pass), CF
// of a close, then CF AX of a second close and of opening "NOFILE.BIN".
#include "mz.inc"
start:
    TAIL_AS_NAME name
    mov $0x3D00, %ax
    mov $OFF(name), %dx
    int $0x21
    mov %ax, %bp                  // the handle
    EMIT %ax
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
    EMIT %ax
    mov $0x3F00, %ax
    mov %bp, %bx
    mov $4, %cx
    mov $OFF(buffer), %dx
    int $0x21
    EMIT %ax
    EMIT OFF(buffer)
    EMIT OFF(buffer) + 2
    mov $0x3F00, %ax
    mov %bp, %bx
    mov $64, %cx
    mov $OFF(buffer), %dx
    int $0x21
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
    mov $0x3E00, %ax
    mov %bp, %bx
    int $0x21
    EMIT_CARRY
    EMIT %ax
    mov $0x3D00, %ax
    mov $OFF(missing), %dx
    int $0x21
    EMIT_CARRY
    EMIT %ax
    EXIT 0
missing:
    .asciz "NOFILE.BIN"
COMMON_DATA
buffer:
    .fill 64, 1, 0
name:
    .fill 128, 1, 0
image_end:
