// Handlers that keep a run from being cut short once the keyboard is disabled. They touch no
// memory, so they work whatever DS and SS hold when they are called.
// References: Ralf Brown's Interrupt List (INT 1Bh, INT 23h, INT 24h).
    .code16

// INT 24h: the answers in AL, and the bits of AH by which DOS 3.1 and later say which it takes.
CRITICAL_ERROR_IGNORE = 0
CRITICAL_ERROR_ABORT = 2
CRITICAL_ERROR_FAIL = 3
CRITICAL_ERROR_FAIL_ALLOWED = 0x08
CRITICAL_ERROR_IGNORE_ALLOWED = 0x20

    .text
    // INT 23h: returning with IRET tells DOS to carry on as if no Ctrl-C had been typed.
    .globl ctrl_c_handler
ctrl_c_handler:
    iret

    // INT 1Bh: the BIOS calls it on Ctrl-Break; not passing it on drops the break.
    .globl ctrl_break_handler
ctrl_break_handler:
    iret

    // INT 24h: "fail" makes the DOS call return with an error instead of asking the user;
    // where DOS does not take it, "ignore", and only when neither is allowed "abort".
    .globl critical_error_handler
critical_error_handler:
    mov $CRITICAL_ERROR_FAIL, %al
    test $CRITICAL_ERROR_FAIL_ALLOWED, %ah
    jnz 1f
    mov $CRITICAL_ERROR_IGNORE, %al
    test $CRITICAL_ERROR_IGNORE_ALLOWED, %ah
    jnz 1f
    mov $CRITICAL_ERROR_ABORT, %al
1:
    iret
