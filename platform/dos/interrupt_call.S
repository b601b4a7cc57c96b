// The interrupt calls of interrupt_call.h, one routine per vector. A 386-aware BIOS or DOS may
// change the upper halves of EAX to EBP and FS and GS, and may return with the direction flag
// set; the compiled code keeps values there, so all of them are kept on the stack across the int.
// References: Ralf Brown's Interrupt List; Intel 80386 Programmer's Reference Manual (PUSHAD).
    .code16

REGISTERS_AX = 0
REGISTERS_BX = 2
REGISTERS_CX = 4
REGISTERS_DX = 6
REGISTERS_SI = 8
REGISTERS_DI = 10
REGISTERS_DS = 12
REGISTERS_ES = 14
REGISTERS_FLAGS = 16
FLAGS_CARRY_BIT = 0

SAVED_BYTES = 32 + 8                // pushal, then DS, ES, FS and GS
BLOCK_ARGUMENT = SAVED_BYTES + 4    // above the 32-bit return address
BLOCK_AFTER_INT = 4                 // above the results' BX and flags

VIDEO_INTERRUPT = 0x10
SYSTEM_INTERRUPT = 0x15
KEYBOARD_INTERRUPT = 0x16
DOS_INTERRUPT = 0x21
MULTIPLEX_INTERRUPT = 0x2F

.macro interrupt_call name, vector
    .section .text.\name, "ax"
    .globl \name
\name:
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    movl BLOCK_ARGUMENT(%esp), %ebx
    pushw %bx
    movw REGISTERS_AX(%bx), %ax
    movw REGISTERS_CX(%bx), %cx
    movw REGISTERS_DX(%bx), %dx
    movw REGISTERS_SI(%bx), %si
    movw REGISTERS_DI(%bx), %di
    pushw REGISTERS_DS(%bx)
    pushw REGISTERS_ES(%bx)
    btw $FLAGS_CARRY_BIT, REGISTERS_FLAGS(%bx) // the carry goes in as the block has it;
                                    // mov and pop leave it so
    movw REGISTERS_BX(%bx), %bx
    popw %es
    popw %ds
    int $\vector
    movzwl %sp, %esp                // the compiled code addresses its stack through ESP
    pushfw
    pushw %bx
    movw %ss, %bx                   // DS = SS throughout the program
    movw %bx, %ds
    movw BLOCK_AFTER_INT(%esp), %bx
    popw REGISTERS_BX(%bx)
    popw REGISTERS_FLAGS(%bx)
    movw %ax, REGISTERS_AX(%bx)
    movw %cx, REGISTERS_CX(%bx)
    movw %dx, REGISTERS_DX(%bx)
    movw %si, REGISTERS_SI(%bx)
    movw %di, REGISTERS_DI(%bx)
    movw %es, REGISTERS_ES(%bx)
    popw %ax                        // the block's address
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    cld
    retl
.endm

    interrupt_call video_interrupt, VIDEO_INTERRUPT
    interrupt_call system_interrupt, SYSTEM_INTERRUPT
    interrupt_call keyboard_interrupt, KEYBOARD_INTERRUPT
    interrupt_call dos_interrupt, DOS_INTERRUPT
    interrupt_call multiplex_interrupt, MULTIPLEX_INTERRUPT
