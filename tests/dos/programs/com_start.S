// Start of SCREEN.COM: CS = DS = ES = SS = the PSP segment already; a stack of its own with the
// high half of ESP zero, BSS cleared, then screen_tool(psp tail), exit with its status.
    .code16

DOS_INTERRUPT = 0x21
DOS_EXIT = 0x4C

    .section .text.start, "ax"
    .globl _start
_start:
    movl $__stack_top, %esp
    mov $__bss_start, %di
    mov $__bss_end, %cx
    sub %di, %cx
    xor %al, %al
    cld
    rep stosb
    calll screen_tool
    mov $DOS_EXIT, %ah
    int $DOS_INTERRUPT
