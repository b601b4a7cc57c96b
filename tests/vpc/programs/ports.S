// Port accesses as the tool makes them: reads the EC's status, writes its data port, latches
// and reads PIT channel 0 twice, and reads the 8042's status. Writes the values it read.
#include "mz.inc"
start:
    SET_DS
    in $0x66, %al
    xor %ah, %ah
    EMIT %ax
    mov $0x5A, %al
    out %al, $0x62
    mov $0x00, %al
    out %al, $0x43
    in $0x40, %al
    mov %al, %bl
    in $0x40, %al
    mov %al, %bh
    EMIT %bx
    in $0x64, %al
    xor %ah, %ah
    EMIT %ax
    EXIT 0
COMMON_DATA
image_end:
