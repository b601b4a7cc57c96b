// A name as DOS sees it. The command tail is a letter, a blank and the name: t, INT 21h AH=60h
// on it, then CF and AX and the 128 bytes of the buffer (filled with 5Ah before); a, AX=4300h on
// it, then CF, AX and CX.
#include "mz.inc"
#define BUFFER_BYTES 128
#define UNTOUCHED 0x5A
start:
    mov %ds, %bp
    mov %bp, %es
    SET_DS
    mov %es:0x82, %al
    mov %al, OFF(letter)
    mov $0x84, %si
    mov $OFF(name), %di
1:  mov %es:(%si), %al
    cmp $0x0D, %al
    je 2f
    mov %al, (%di)
    inc %si
    inc %di
    jmp 1b
2:  movb $0, (%di)
    push %ds
    pop %es
    mov $OFF(buffer), %di
    mov $BUFFER_BYTES, %cx
    mov $UNTOUCHED, %al
    cld
    rep stosb
    cmpb $'a', OFF(letter)
    je attributes
    mov $0x6000, %ax
    mov $OFF(name), %si
    mov $OFF(buffer), %di
    int $0x21
    EMIT_CARRY
    EMIT %ax
    WRITE buffer, BUFFER_BYTES
    EXIT 0
attributes:
    mov $0x4300, %ax
    mov $0x5A5A, %cx
    mov $OFF(name), %dx
    int $0x21
    EMIT_CARRY
    EMIT %ax
    EMIT %cx
    EXIT 0
letter:
    .byte 0
COMMON_DATA
name:
    .fill 128, 1, 0
buffer:
    .fill BUFFER_BYTES, 1, 0
image_end:
