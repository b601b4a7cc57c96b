// Creates the name in its command tail (AH=5Bh) and writes: CF AX of the create (then ends with
// status 1 if it failed), DX of AH=44h AL=00h, CF AX of three writes of 32 KiB from a DOS memory
// block holding byte i % 256 at offset i (DS on the block, as MORVI.EXE writes its buffers), CF
// of the close, then CF AX of a second create of the same name.
#include "mz.inc"
start:
    TAIL_AS_NAME name
    mov $0x4A00, %ax              // shrink to 8 KiB, then a block of 32 KiB
    mov $0x0200, %bx
    int $0x21
    mov $0x4800, %ax
    mov $0x0800, %bx
    int $0x21
    mov %ax, OFF(block)
    mov %ax, %es
    xor %di, %di
    mov $0x8000, %cx
    xor %al, %al
    cld
3:  stosb
    inc %al
    loop 3b
    mov $0x5B00, %ax
    xor %cx, %cx
    mov $OFF(name), %dx
    int $0x21
    setc %cl
    EMIT_CARRY
    EMIT %ax
    test %cl, %cl
    jz 4f
    EXIT 1
4:  mov %ax, %bp                  // the handle
    mov $0x4400, %ax
    mov %bp, %bx
    int $0x21
    EMIT %dx
    mov $3, %si
5:  push %ds
    mov $0x4000, %ax
    mov %bp, %bx
    mov $0x8000, %cx
    xor %dx, %dx
    mov OFF(block), %ds
    int $0x21
    pop %ds
    EMIT_CARRY
    EMIT %ax
    dec %si
    jnz 5b
    mov $0x3E00, %ax
    mov %bp, %bx
    int $0x21
    EMIT_CARRY
    mov $0x5B00, %ax
    xor %cx, %cx
    mov $OFF(name), %dx
    int $0x21
    EMIT_CARRY
    EMIT %ax
    EXIT 0
COMMON_DATA
block:
    .word 0
name:
    .fill 128, 1, 0
image_end:
