// Reads the BIOS tick count at 0040:006C, makes port accesses for a while, and reads it again;
// writes both counts (low word, high word) and the midnight flag at 0040:0070. The first letter
// of the command tail chooses the wait: s, 1,000,000 reads of port 21h; w, 1,100,000; m, as s
// with IRQ 0 masked at the interrupt controller; c, as s with interrupts off.
#include "mz.inc"
#define BDA_SEGMENT 0x40
#define TICKS 0x6C
#define MIDNIGHT_FLAG 0x70
#define PIC_MASK_PORT 0x21
#define IRQ0_MASKED 0x01
start:
    mov %ds, %bp
    mov %bp, %es
    SET_DS
    mov %es:0x82, %al
    mov %al, OFF(letter)
    mov $BDA_SEGMENT, %ax
    mov %ax, %es
    mov %es:TICKS, %ax
    EMIT %ax
    mov %es:TICKS + 2, %ax
    EMIT %ax
    mov $1000000, %ecx
    cmpb $'w', OFF(letter)
    jne 1f
    mov $1100000, %ecx
1:  in $PIC_MASK_PORT, %al
    mov %al, OFF(mask)
    cmpb $'m', OFF(letter)
    jne 2f
    or $IRQ0_MASKED, %al
    out %al, $PIC_MASK_PORT
2:  cmpb $'c', OFF(letter)
    jne 3f
    cli
3:  in $PIC_MASK_PORT, %al
    dec %ecx
    jnz 3b
    sti
    mov OFF(mask), %al
    out %al, $PIC_MASK_PORT
    mov %es:TICKS, %ax
    EMIT %ax
    mov %es:TICKS + 2, %ax
    EMIT %ax
    mov %es:MIDNIGHT_FLAG, %al
    xor %ah, %ah
    EMIT %ax
    EXIT 0
letter:
    .byte 0
mask:
    .byte 0
COMMON_DATA
image_end:
