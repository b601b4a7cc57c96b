// Writes its command tail (as stored in the PSP) and then the program name that follows the
// environment strings; ends with the tail's length as its status.
#include "mz.inc"
start:
    mov %ds, %bp                  // the PSP, as DOS leaves it in DS
    SET_DS
    mov %bp, %es
    movzbw %es:0x80, %cx
    push %cx
    mov $0x4000, %ax              // tail text straight from the PSP
    mov $1, %bx
    push %ds
    mov %bp, %ds
    mov $0x81, %dx
    int $0x21
    pop %ds
    mov %es:0x2C, %ax             // environment segment
    mov %ax, %es
    xor %di, %di
1:  cmpw $0, %es:(%di)            // the double NUL ends the strings
    je 2f
    inc %di
    jmp 1b
2:  add $2, %di
    EMIT %es:(%di)                // the count word after it
    add $2, %di
    mov %di, %dx
    xor %cx, %cx
3:  cmpb $0, %es:(%di)
    je 4f
    inc %di
    inc %cx
    jmp 3b
4:  mov $0x4000, %ax
    mov $1, %bx
    push %ds
    push %es
    pop %ds
    int $0x21
    pop %ds
    pop %ax
    mov $0x4C, %ah
    int $0x21
COMMON_DATA
image_end:
