// Creates the name in its command tail and deletes it while its handle is still open, which
// the rig refuses. Writes CF AX of the create.
#include "mz.inc"
start:
    mov %ds, %bp
    SET_DS
    mov %bp, %es                  // copy the tail after its blank, up to the CR, as ASCIIZ
    mov $0x82, %si
    mov $OFF(name), %di
1:  mov %es:(%si), %al
    cmp $0x0D, %al
    je 2f
    mov %al, (%di)
    inc %si
    inc %di
    jmp 1b
2:  movb $0, (%di)
    mov $0x5B00, %ax
    xor %cx, %cx
    mov $OFF(name), %dx
    int $0x21
    EMIT_CARRY
    EMIT %ax
    mov $0x4100, %ax
    mov $OFF(name), %dx
    int $0x21
    EXIT 0
COMMON_DATA
name:
    .fill 128, 1, 0
image_end:
