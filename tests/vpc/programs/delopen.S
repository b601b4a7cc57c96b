// Creates the name in its command tail and deletes it while its handle is still open, which
// the rig refuses. Writes CF AX of the create.
#include "mz.inc"
start:
    TAIL_AS_NAME name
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
