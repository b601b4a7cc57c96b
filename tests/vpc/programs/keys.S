// Console output with keys typed ahead. The first letter of the command tail chooses: n: an
// INT 23h handler that counts its calls and returns with IRET; r: the same returning with RETF
// and carry clear; c: RETF with carry set (end the program); d: DOS's own INT 23h; f: as n, and
// the keyboard buffer emptied right after the first read of port 64h. Writes "0" to the console,
// reads port 64h (the keys arrive), writes "1", "2" and "3" (one call each), puts INT 23h back
// and writes the number of handler calls as a digit.
#include "mz.inc"
start:
    mov %ds, %bp
    mov %bp, %es
    SET_DS
    mov %es:0x82, %al
    mov %al, OFF(mode)
    cmp $'d', %al
    je 2f
    mov $0x3523, %ax
    int $0x21
    mov %bx, OFF(old_vector)
    mov %es, OFF(old_vector) + 2
    mov $OFF(handler_iret), %dx
    cmpb $'r', OFF(mode)
    jne 1f
    mov $OFF(handler_retf), %dx
1:  cmpb $'c', OFF(mode)
    jne 1f
    mov $OFF(handler_end), %dx
1:  mov $0x2523, %ax
    int $0x21
2:  WRITE digits, 1
    in $0x64, %al
    cmpb $'f', OFF(mode)
    jne 3f
    mov $0x40, %ax
    mov %ax, %es
    cli
    mov %es:0x1C, %ax
    mov %ax, %es:0x1A
    sti
3:  WRITE digits + 1, 1
    WRITE digits + 2, 1
    WRITE digits + 3, 1
    cmpb $'d', OFF(mode)
    je 4f
    push %ds
    mov $0x2523, %ax
    lds OFF(old_vector), %dx
    int $0x21
    pop %ds
4:  mov OFF(calls), %al
    add $'0', %al
    mov %al, OFF(count)
    WRITE count, 1
    EXIT 0
handler_iret:
    incw %cs:OFF(calls)
    iret
handler_retf:
    incw %cs:OFF(calls)
    clc
    lretw
handler_end:
    incw %cs:OFF(calls)
    stc
    lretw
digits:
    .ascii "0123"
count:
    .byte 0
mode:
    .byte 0
    .p2align 1
calls:
    .word 0
old_vector:
    .word 0, 0
COMMON_DATA
image_end:
