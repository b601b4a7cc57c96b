// DOS's buffers and a power cut. The command tail is a letter, a blank and a file name:
// n, c, d, x: creates the file, writes 16 bytes "first...", then c commits the handle (AH=68h),
// d duplicates it (AH=45h) and closes the duplicate, n and x do nothing; then writes 16 bytes
// "second..."; l, L: opens the file read/write, moves to its end and writes "first...", L then
// commits. Every call's CF and AX are written. x ends with status 0; the others then ask the
// EC to erase block 2 (a power-cut fault there stops the machine) and end with status 9.
#include "mz.inc"
#define EC_COMMAND_PORT 0x66
#define FLASH_ENTER 0xDC
#define FLASH_ERASE 0x01
#define SPI_BLOCK_ERASE 0xD8
#define BLOCK 2
.macro EC byte
    mov $\byte, %al
    out %al, $EC_COMMAND_PORT
.endm
.macro CALL21 function
    mov $\function, %ax
    int $0x21
    EMIT_CARRY
    EMIT %ax
.endm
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
    cmpb $'l', OFF(letter)
    je log
    cmpb $'L', OFF(letter)
    je log
    xor %cx, %cx
    mov $OFF(name), %dx
    CALL21 0x5B00
    mov %ax, OFF(handle)
    mov OFF(handle), %bx
    mov $16, %cx
    mov $OFF(first), %dx
    CALL21 0x4000
    cmpb $'c', OFF(letter)
    jne 3f
    mov OFF(handle), %bx
    CALL21 0x6800
3:  cmpb $'d', OFF(letter)
    jne 4f
    mov OFF(handle), %bx
    CALL21 0x4500
    mov %ax, %bx
    CALL21 0x3E00
4:  mov OFF(handle), %bx
    mov $16, %cx
    mov $OFF(second), %dx
    CALL21 0x4000
    cmpb $'x', OFF(letter)
    jne cut
    EXIT 0
log:
    mov $OFF(name), %dx
    CALL21 0x3D02
    mov %ax, OFF(handle)
    mov OFF(handle), %bx
    xor %cx, %cx
    xor %dx, %dx
    CALL21 0x4202
    mov OFF(handle), %bx
    mov $16, %cx
    mov $OFF(first), %dx
    CALL21 0x4000
    cmpb $'L', OFF(letter)
    jne cut
    mov OFF(handle), %bx
    CALL21 0x6800
cut:
    EC FLASH_ENTER
    EC FLASH_ERASE
    EC SPI_BLOCK_ERASE
    EC BLOCK
    EC 0
    EC 0
    EXIT 9
letter:
    .byte 0
    .p2align 1
handle:
    .word 0
first:
    .ascii "first.........1\n"
second:
    .ascii "second........2\n"
COMMON_DATA
name:
    .fill 128, 1, 0
image_end:
