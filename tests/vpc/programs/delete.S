// Deletes the name in its command tail, after a write through a handle that only reads. Writes:
// CF of AH=3Dh (read only); when it opened, CF AX of a 4-byte write through it, then it closes
// it; then CF AX of AH=41h, twice.
#include "mz.inc"
start:
    TAIL_AS_NAME name
    mov $0x3D00, %ax
    mov $OFF(name), %dx
    int $0x21
    setc %cl
    EMIT_CARRY
    test %cl, %cl
    jnz 3f
    mov %ax, %bp                  // the handle
    mov $0x4000, %ax
    mov %bp, %bx
    mov $4, %cx
    mov $OFF(name), %dx
    int $0x21
    EMIT_CARRY
    EMIT %ax
    mov $0x3E00, %ax
    mov %bp, %bx
    int $0x21
3:  mov $2, %si
4:  mov $0x4100, %ax
    mov $OFF(name), %dx
    int $0x21
    EMIT_CARRY
    EMIT %ax
    dec %si
    jnz 4b
    EXIT 0
COMMON_DATA
name:
    .fill 128, 1, 0
image_end:
