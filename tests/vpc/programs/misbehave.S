// Asks the machine for something the rig does not model, chosen by the first letter of the
// command tail; the rig must stop it each time.
#include "mz.inc"
start:
    mov %ds, %bp
    mov %bp, %es
    SET_DS
    mov %es:0x82, %al
    mov $OFF(cases), %si
1:  cmpb $0, (%si)
    je unknown
    cmp (%si), %al
    je 2f
    add $3, %si
    jmp 1b
2:  jmp *1(%si)
unknown:
    EXIT 9

interrupt:                        // i: an interrupt nobody serves
    int $0x14
    EXIT 0
dos_function:                     // d: a DOS function the rig lacks
    mov $0x3900, %ax
    int $0x21
    EXIT 0
break_flag:                       // g: a subfunction of AH=33h the rig lacks
    mov $0x3300, %ax
    int $0x21
    EXIT 0
multiplex_function:               // x: an INT 2Fh function the rig lacks
    mov $0x4300, %ax
    int $0x2F
    EXIT 0
video_function:                   // v: a video function the rig lacks
    mov $0x0000, %ax
    int $0x10
    EXIT 0
vector_table:                     // t: the interrupt table read directly
    xor %ax, %ax
    mov %ax, %es
    mov %es:0x84, %ax
    EXIT 0
bda_write:                        // b: a write into the BIOS data area
    mov $0x40, %ax
    mov %ax, %es
    movb $0, %es:0x50
    EXIT 0
before_keyboard_head:             // q: the byte just before the keyboard buffer's head
    mov $0x40, %ax
    mov %ax, %es
    movb $0, %es:0x19
    EXIT 0
keyboard_buffer_write:            // e: a key put into the keyboard buffer itself
    mov $0x40, %ax
    mov %ax, %es
    movw $0x1C0D, %es:0x1E
    EXIT 0
past_the_screen:                  // s: a write just past the 80x25 screen's cells
    mov $0xB800, %ax
    mov %ax, %es
    movb $0x41, %es:4000
    EXIT 0
freed_memory:                     // f: a write into memory the program gave back
    mov %bp, %es
    mov $0x4A00, %ax
    mov $0x0200, %bx
    int $0x21
    mov $0x4800, %ax
    mov $0x0100, %bx
    int $0x21
    mov %ax, %es
    mov $0x4900, %ax
    int $0x21
    movb $1, %es:0
    EXIT 0
speaker_port:                     // p: a port the rig does not model
    in $0x61, %al
    EXIT 0
word_port:                        // w: a word access to the EC's port
    mov $0x66, %dx
    in %dx, %ax
    EXIT 0
pit_program:                      // m: reprogramming the timer
    mov $0x34, %al
    out %al, $0x43
    EXIT 0
halt:                             // h: HLT
    hlt
    EXIT 0
invalid:                          // u: an invalid instruction
    ud2
    EXIT 0
spin:                             // l: a loop that never does I/O
    jmp spin
vector_kept:                      // k: INT 23h taken over and not put back
    mov $0x2523, %ax
    mov $OFF(spin), %dx
    push %cs
    pop %ds
    int $0x21
    EXIT 0
chain_break:                      // c: a far call to the Ctrl-Break handler DOS had
    mov $0x351B, %ax
    int $0x21
    mov %bx, OFF(far_target)
    mov %es, OFF(far_target) + 2
    lcall *OFF(far_target)
    EXIT 0
stdin_read:                       // r: a read from the keyboard
    mov $0x3F00, %ax
    xor %bx, %bx
    mov $1, %cx
    mov $OFF(scratch), %dx
    int $0x21
    EXIT 0
divide:                           // z: a divide error
    xor %cx, %cx
    div %cx
    EXIT 0

cases:
    .byte 'i'
    .word OFF(interrupt)
    .byte 'd'
    .word OFF(dos_function)
    .byte 'g'
    .word OFF(break_flag)
    .byte 'x'
    .word OFF(multiplex_function)
    .byte 'v'
    .word OFF(video_function)
    .byte 't'
    .word OFF(vector_table)
    .byte 'b'
    .word OFF(bda_write)
    .byte 'q'
    .word OFF(before_keyboard_head)
    .byte 'e'
    .word OFF(keyboard_buffer_write)
    .byte 's'
    .word OFF(past_the_screen)
    .byte 'f'
    .word OFF(freed_memory)
    .byte 'p'
    .word OFF(speaker_port)
    .byte 'w'
    .word OFF(word_port)
    .byte 'm'
    .word OFF(pit_program)
    .byte 'h'
    .word OFF(halt)
    .byte 'u'
    .word OFF(invalid)
    .byte 'l'
    .word OFF(spin)
    .byte 'k'
    .word OFF(vector_kept)
    .byte 'c'
    .word OFF(chain_break)
    .byte 'r'
    .word OFF(stdin_read)
    .byte 'z'
    .word OFF(divide)
    .byte 0
far_target:
    .word 0, 0
COMMON_DATA
image_end:
