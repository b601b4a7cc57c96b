// Handlers that keep a run from being cut short once the keyboard is disabled. They touch no
// memory, so they work whatever DS and SS hold when they are called.
// References: Ralf Brown's Interrupt List (INT 1Bh, INT 23h, INT 24h).
    .code16

CRITICAL_ERROR_FAIL = 3

    .text
    // INT 23h: returning with IRET tells DOS to carry on as if no Ctrl-C had been typed.
    .globl ctrl_c_handler
ctrl_c_handler:
    iret

    // INT 1Bh: the BIOS calls it on Ctrl-Break; not passing it on drops the break.
    .globl ctrl_break_handler
ctrl_break_handler:
    iret

    // INT 24h: "fail" makes the DOS call return with an error instead of asking the user.
    .globl critical_error_handler
critical_error_handler:
    mov $CRITICAL_ERROR_FAIL, %al
    iret
