// A write-protected disk. The command tail is a letter, a blank and a name that is not there.
// Takes over INT 24h with a handler that notes AH, AL and DI and answers as the letter says (f:
// fail, i: ignore, r: retry), then writes CF and AX of each call and what the handler noted since
// the call before (AX, DI, calls): create the name (AH=5Bh); open OLD.BIN read only, read 4 bytes
// of it (then the bytes) and close it; open OLD.BIN read/write, write 4 bytes and close it;
// delete OLD.BIN; then puts the vector back.
#include "mz.inc"
.macro NOTED
    EMIT OFF(seen_ax)
    EMIT OFF(seen_di)
    EMIT OFF(calls)
    movw $0, OFF(seen_ax)
    movw $0xFFFF, OFF(seen_di)
    movw $0, OFF(calls)
.endm
.macro CALL21 function
    mov $\function, %ax
    int $0x21
    EMIT_CARRY
    EMIT %ax
    NOTED
.endm
start:
    mov %ds, %bp
    mov %bp, %es
    SET_DS
    mov $0x84, %si
    mov $OFF(new_name), %di
3:  mov %es:(%si), %al
    cmp $0x0D, %al
    je 4f
    mov %al, (%di)
    inc %si
    inc %di
    jmp 3b
4:  movb $0, (%di)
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
    xor %cx, %cx
    mov $OFF(new_name), %dx
    CALL21 0x5B00
    mov $OFF(old_name), %dx
    CALL21 0x3D00
    mov %ax, %bx
    mov $4, %cx
    mov $OFF(buffer), %dx
    CALL21 0x3F00
    EMIT OFF(buffer)
    EMIT OFF(buffer) + 2
    CALL21 0x3E00
    mov $OFF(old_name), %dx
    CALL21 0x3D02
    mov %ax, %bx
    mov %ax, OFF(handle)
    mov $4, %cx
    mov $OFF(buffer), %dx
    CALL21 0x4000
    mov OFF(handle), %bx
    CALL21 0x3E00
    mov $OFF(old_name), %dx
    CALL21 0x4100
    push %ds
    mov $0x2524, %ax
    lds OFF(old_vector), %dx
    int $0x21
    pop %ds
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
    pop %ds
    iret
answers:                          // letter, answer; the last pair is the default
    .byte 'i', 0, 'r', 1, 'f', 3, 0, 3
old_name:
    .asciz "OLD.BIN"
new_name:
    .fill 128, 1, 0
answer:
    .byte 0
    .p2align 1
handle:
    .word 0
old_vector:
    .word 0, 0
seen_ax:
    .word 0
seen_di:
    .word 0xFFFF
calls:
    .word 0
buffer:
    .word 0x5A5A, 0x5A5A
COMMON_DATA
image_end:
