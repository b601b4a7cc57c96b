// Takes over INT 24h with a handler that answers as the first letter of the command tail says
// (f: fail, i: ignore, a: abort, R: retry, r: retry the first time and fail after), reads 4 bytes
// of F.BIN into a buffer holding 5A5Ah 5A5Ah, puts the vector back, and writes: CF and AX of the
// read, AX and DI as the handler found them, BX CX as the read's caller has them, the buffer's
// first word, and how often the handler ran.
#include "mz.inc"
start:
    mov %ds, %bp
    mov %bp, %es
    SET_DS
    mov %es:0x82, %al
    mov $OFF(answers), %si
1:  cmp (%si), %al
    je 2f
    add $2, %si
    cmpb $0, (%si)
    jne 1b
2:  mov 1(%si), %ah
    mov %ah, OFF(answer)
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
    EMIT OFF(buffer)
    EMIT OFF(calls)
    EXIT 0
handler:
    push %ds
    push %ax
    mov %cs:OFF(program_segment), %ax
    mov %ax, %ds
    pop %ax
    mov %ax, OFF(seen_ax)
    mov %di, OFF(seen_di)
    incw OFF(calls)
    mov OFF(answer), %al
    cmp $0x81, %al                // retry once, then fail
    jne 3f
    movb $3, OFF(answer)
    mov $1, %al
3:  pop %ds
    iret
answers:                          // letter, answer; the last pair is the default
    .byte 'i', 0, 'R', 1, 'r', 0x81, 'a', 2, 'f', 3, 0, 3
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
calls:
    .word 0
buffer:
    .word 0x5A5A, 0x5A5A
COMMON_DATA
image_end:
