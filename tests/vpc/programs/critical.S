// Takes over INT 24h with a handler that answers as the first letter of the command tail says
// (f: fail, i: ignore), reads 4 bytes of F.BIN, puts the vector back, and writes: CF and AX of
// the read, then AH AL DI as the handler found them and BX CX as the read's caller has them.
#include "mz.inc"
start:
    mov %ds, %bp
    mov %bp, %es
    SET_DS
    mov %es:0x82, %al
    mov $3, %ah
    cmp $'f', %al
    je 1f
    xor %ah, %ah
1:  mov %ah, OFF(answer)
    mov $0x3524, %ax
    int $0x21
    mov %bx, OFF(old_vector)
    mov %es, OFF(old_vector) + 2
    mov $0x2524, %ax
    mov $OFF(handler), %dx
    int $0x21
    mov $0x3D00, %ax
    mov $OFF(name), %dx
    int $0x21
    mov %ax, %bx
    mov $0x3F00, %ax
    mov $4, %cx
    mov $OFF(buffer), %dx
    int $0x21
    EMIT_CARRY
    EMIT %ax
    push %ds
    mov $0x2524, %ax
    lds OFF(old_vector), %dx
    int $0x21
    pop %ds
    EMIT OFF(seen_ax)
    EMIT OFF(seen_di)
    EMIT %bx
    EMIT %cx
    EXIT 0
handler:
    push %ds
    push %ax
    mov %cs:OFF(program_segment), %ax
    mov %ax, %ds
    pop %ax
    mov %ax, OFF(seen_ax)
    mov %di, OFF(seen_di)
    mov OFF(answer), %al
    pop %ds
    iret
name:
    .asciz "F.BIN"
answer:
    .byte 0
    .p2align 1
old_vector:
    .word 0, 0
seen_ax:
    .word 0
seen_di:
    .word 0
buffer:
    .word 0, 0
COMMON_DATA
image_end:
