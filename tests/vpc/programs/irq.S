// The 8042 commands as the tool sends them, with interrupts on as DOS starts a program. The
// first letter of the command tail chooses: n: nothing more; m: IRQ 1 masked at port 21h from
// just before 0xAD to just after 0xAE; w: as m, and then 2,000 reads of port 64h (2 ms of the
// rig's time) before it ends; c: interrupts off (CLI) over the same stretch; e: an end of
// interrupt to port 20h of its own. Between 0xAD and 0xAE, and after 0xAE, it reads port 64h
// twice unless w says otherwise.
#include "mz.inc"
start:
    mov %ds, %bp
    mov %bp, %es
    SET_DS
    mov %es:0x82, %al
    mov %al, OFF(mode)
    cmp $'w', %al
    jne 1f
    movw $2000, OFF(reads_after)
    movb $'m', OFF(mode)
1:  cmp $'e', %al
    jne 1f
    mov $0x20, %al
    out %al, $0x20
1:  cmpb $'m', OFF(mode)
    jne 1f
    in $0x21, %al
    mov %al, OFF(mask)
    or $0x02, %al
    out %al, $0x21
1:  cmpb $'c', OFF(mode)
    jne 1f
    cli
1:  mov $0xAD, %al
    out %al, $0x64
    mov $2, %cx
2:  in $0x64, %al
    loop 2b
    mov $0xAE, %al
    out %al, $0x64
    cmpb $'m', OFF(mode)
    jne 1f
    mov OFF(mask), %al
    out %al, $0x21
1:  cmpb $'c', OFF(mode)
    jne 1f
    sti
1:  mov OFF(reads_after), %cx
2:  in $0x64, %al
    loop 2b
    EXIT 0
mode:
    .byte 0
reads_after:
    .word 2
mask:
    .byte 0
COMMON_DATA
image_end:
