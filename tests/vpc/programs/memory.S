// DOS memory the way a loaded program meets it: an allocation fails while the program owns
// everything, succeeds once it shrank its block, and a block freed twice fails the second time.
// Writes: PSP, then CF AX BX of each step.
#include "mz.inc"
start:
    mov %ds, %bp
    SET_DS
    EMIT %bp
    mov $0x4800, %ax              // 1: 32 KiB while the program owns all memory
    mov $0x0800, %bx
    int $0x21
    EMIT_CARRY
    EMIT %ax
    EMIT %bx
    mov %bp, %es                  // 2: shrink to 8 KiB
    mov $0x4A00, %ax
    mov $0x0200, %bx
    int $0x21
    EMIT_CARRY
    mov $0x4800, %ax              // 3: now 32 KiB can be had
    mov $0x0800, %bx
    int $0x21
    EMIT_CARRY
    EMIT %ax
    mov %ax, %es
    movb $0x5A, %es:0x7FFF        // its last byte is the program's
    mov $0x4900, %ax              // 4: give it back
    int $0x21
    EMIT_CARRY
    mov $0x4900, %ax              // 5: and once more
    int $0x21
    EMIT_CARRY
    EMIT %ax
    mov %bp, %es                  // 6: grow past what is free
    mov $0x4A00, %ax
    mov $0xFFFF, %bx
    int $0x21
    EMIT_CARRY
    EMIT %ax
    EMIT %bx
    EXIT 0
COMMON_DATA
image_end:
