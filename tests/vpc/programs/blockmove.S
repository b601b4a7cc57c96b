// The rig's INT 15h AH=87h: a move of 64 bytes from the SMBIOS table above 1 MiB into the
// program's own memory, written to standard output after the carry and AX; or, chosen by the
// first letter of the command tail, a move whose table or length a BIOS could take wrongly.
// "f" reads the BIOS segment where the rig puts the "_SM_" entry point, "e" where it puts the
// "_SM3_" one.
#include "mz.inc"
start:
    mov %ds, %bp
    mov %bp, %es
    SET_DS
    mov %es:0x82, %al
    mov %al, OFF(letter)
    mov %ds, %ax                  // the buffer's linear address into the destination's base
    movzwl %ax, %eax
    shl $4, %eax
    add $OFF(buffer), %eax
    mov %ax, OFF(destination) + 2
    shr $16, %eax
    mov %al, OFF(destination) + 4
    mov %ah, OFF(destination) + 7
    mov $32, %cx
    mov $0x87, %ah
    cmpb $'a', OFF(letter)        // a: the source's access byte not 93h
    jne 1f
    movb $0x92, OFF(source) + 5
1:  cmpb $'l', OFF(letter)        // l: the source's limit one byte short
    jne 1f
    movw $0x003E, OFF(source)
1:  cmpb $'c', OFF(letter)        // c: more than 32 KiB in one move
    jne 1f
    mov $0x4001, %cx
1:  cmpb $'z', OFF(letter)        // z: nothing to move
    jne 1f
    mov $0, %cx
1:  cmpb $'o', OFF(letter)        // o: the source just past the table's memory
    jne 1f
    movb $0xEF, OFF(source) + 4
1:  cmpb $'d', OFF(letter)        // d: the destination in the interrupt table
    jne 1f
    movw $0, OFF(destination) + 2
    movb $0, OFF(destination) + 4
    movb $0, OFF(destination) + 7
1:  cmpb $'n', OFF(letter)        // n: a byte of the BIOS's own GDT descriptor set
    jne 1f
    movb $1, OFF(table) + 8
1:  cmpb $'s', OFF(letter)        // s: a 32-bit source segment
    jne 1f
    movb $0x40, OFF(source) + 6
1:  cmpb $'h', OFF(letter)        // h: a function of INT 15h the rig lacks
    jne 1f
    mov $0x88, %ah
1:  cmpb $'f', OFF(letter)
    je bios_segment
    cmpb $'e', OFF(letter)
    je bios_segment_64
    push %ds
    pop %es
    mov $OFF(table), %si
    int $0x15
    EMIT_CARRY
    EMIT %ax
    WRITE buffer, 64
    EXIT 0

bios_segment:                     // f: the entry point's first two words
    mov $0xF000, %ax
    mov %ax, %es
    mov %es:0xE470, %ax
    EMIT %ax
    mov %es:0xE472, %ax
    EMIT %ax
    EXIT 0

bios_segment_64:                  // e: the "_SM3_" entry point's first two words
    mov $0xF000, %ax
    mov %ax, %es
    mov %es:0xE490, %ax
    EMIT %ax
    mov %es:0xE492, %ax
    EMIT %ax
    EXIT 0

letter:
    .byte 0
    .p2align 3
table:
    .quad 0                       // unused
    .quad 0                       // the BIOS's GDT descriptor
source:                           // 64 bytes at 7FEE1000h
    .word 0x003F, 0x1000
    .byte 0xEE, 0x93, 0x00, 0x7F
destination:                      // 64 bytes at the buffer, base filled in above
    .word 0x003F, 0x0000
    .byte 0x00, 0x93, 0x00, 0x00
    .quad 0                       // the BIOS's code
    .quad 0                       // the BIOS's stack
buffer:
    .fill 64, 1, 0xA5
COMMON_DATA
image_end:
