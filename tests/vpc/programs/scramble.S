// Puts known values into the upper halves of EAX, EBX, ECX, EDX, ESI, EDI, EBP and into FS and
// GS, calls INT 21h AH=30h, and writes what came back: the upper halves in that order, FS, GS,
// then AX and SI.
#include "mz.inc"
start:
    SET_DS
    mov $0x1111, %ax
    mov %ax, %fs
    mov $0x2222, %ax
    mov %ax, %gs
    mov $0xA0A03000, %eax
    mov $0xB0B00000, %ebx
    mov $0xC0C00000, %ecx
    mov $0xD0D00000, %edx
    mov $0x51515A5A, %esi
    mov $0xD1D10000, %edi
    mov $0xB1B10000, %ebp
    int $0x21
    mov %eax, OFF(saved)
    mov %ebx, OFF(saved) + 4
    mov %ecx, OFF(saved) + 8
    mov %edx, OFF(saved) + 12
    mov %esi, OFF(saved) + 16
    mov %edi, OFF(saved) + 20
    mov %ebp, OFF(saved) + 24
    mov %fs, OFF(saved) + 28
    mov %gs, OFF(saved) + 30
    EMIT OFF(saved) + 2
    EMIT OFF(saved) + 6
    EMIT OFF(saved) + 10
    EMIT OFF(saved) + 14
    EMIT OFF(saved) + 18
    EMIT OFF(saved) + 22
    EMIT OFF(saved) + 26
    EMIT OFF(saved) + 28
    EMIT OFF(saved) + 30
    EMIT OFF(saved)
    EMIT OFF(saved) + 16
    EXIT 0
    .p2align 2
saved:
    .fill 32, 1, 0
COMMON_DATA
image_end:
