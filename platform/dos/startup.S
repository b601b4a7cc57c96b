// Program start of MORVI.EXE. References: Ralf Brown's Interrupt List (INT 21h); Intel 80386
// Programmer's Reference Manual (FLAGS bits 12-15 on the 8086, 80286 and 80386).
//
// DOS enters with DS = ES = the PSP segment and CS = the load segment. The code below up to the
// processor check runs on an 8086 too; from there on it is 386 code in real mode: the code alone
// in CS, the read-only data, data, BSS and stack in the data segment right after it (DS = ES =
// SS), the high half of ESP zero, calll/retl with 32-bit stack slots.
    .code16

DOS_INTERRUPT = 0x21
DOS_WRITE_HANDLE = 0x40
DOS_EXIT = 0x4C
STDOUT_HANDLE = 1
EXIT_NEEDS_386 = 2

FLAGS_HIGH_NIBBLE = 0xF000      // bits that an 8086 always sets and an 80286 always clears
FLAGS_LOW_BITS = 0x0FFF

    .section .text.start, "ax"
    .globl _start
_start:
    mov %cs, %ax
    add $__code_paragraphs, %ax
    mov %ax, %ds
    mov %es, %bx                // the PSP segment, kept in BX until the entry point is called
    call cpu_is_386
    jnc 1f
    mov $DOS_WRITE_HANDLE, %ah
    mov $STDOUT_HANDLE, %bx
    mov $needs_386_text_end - needs_386_text, %cx
    mov $needs_386_text, %dx
    int $DOS_INTERRUPT
    mov $(DOS_EXIT << 8 | EXIT_NEEDS_386), %ax
    int $DOS_INTERRUPT
1:
    mov %ax, %es
    mov %ax, %ss
    movl $__stack_top, %esp
    mov $__bss_start, %di
    mov $__bss_end, %cx
    sub %di, %cx
    xor %al, %al
    cld
    rep stosb
    movzwl %bx, %eax
    pushl %eax
    calll dos_program
    addl $4, %esp
    mov $DOS_EXIT, %ah
    int $DOS_INTERRUPT

// Carry set on an 8086 or 80286. 8086 instructions only; keeps AX, BX and the flags it tried.
cpu_is_386:
    push %ax
    pushf
    pushf
    pop %cx
    and $FLAGS_LOW_BITS, %cx
    push %cx
    popf
    pushf
    pop %cx
    and $FLAGS_HIGH_NIBBLE, %cx
    cmp $FLAGS_HIGH_NIBBLE, %cx
    je 2f                       // the 8086 cannot clear them
    or $FLAGS_HIGH_NIBBLE, %cx
    push %cx
    popf
    pushf
    pop %cx
    test $FLAGS_HIGH_NIBBLE, %cx
    jz 2f                       // the 80286 in real mode cannot set them
    popf
    pop %ax
    clc
    ret
2:
    popf
    pop %ax
    stc
    ret

    .section .rodata
needs_386_text:
    .ascii "ERROR!! MORVI.EXE needs a 386 or later processor.\r\n"
needs_386_text_end:
