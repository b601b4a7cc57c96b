// The disk's free space: AX BX CX DX of INT 21h AH=36h for the default drive; then creates the
// file named in the command tail and writes 1000 bytes to it (CF AX); AH=36h again; AX of
// AH=36h for D:, a drive the rig does not have; then closes the file.
#include "mz.inc"
#define DRIVE_DEFAULT 0
#define DRIVE_D 4
.macro FREE drive
    mov $0x3600, %ax
    mov $\drive, %dl
    int $0x21
.endm
.macro EMIT_FREE
    EMIT %ax
    EMIT %bx
    EMIT %cx
    EMIT %dx
.endm
start:
    TAIL_AS_NAME name
    FREE DRIVE_DEFAULT
    EMIT_FREE
    mov $0x5B00, %ax
    xor %cx, %cx
    mov $OFF(name), %dx
    int $0x21
    mov %ax, %bp
    mov $0x4000, %ax
    mov %bp, %bx
    mov $1000, %cx
    mov $OFF(bytes), %dx
    int $0x21
    EMIT_CARRY
    EMIT %ax
    FREE DRIVE_DEFAULT
    EMIT_FREE
    FREE DRIVE_D
    EMIT %ax
    mov $0x3E00, %ax
    mov %bp, %bx
    int $0x21
    EXIT 0
COMMON_DATA
bytes:
    .fill 1000, 1, 0x42
name:
    .fill 128, 1, 0
image_end:
