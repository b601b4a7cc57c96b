// Keeps the BIOS's own keyboard and mouse handlers away from the 8042 while the keyboard
// interface is disabled: they send 0xAD and 0xAE themselves.
#ifndef MORVI_CONTROLLER_KBC_INTERRUPTS_H
#define MORVI_CONTROLLER_KBC_INTERRUPTS_H

// Masks IRQ 1 and IRQ 12 at the interrupt controllers and remembers how those two bits were.
void kbc_interrupts_mask(void);
// Puts those two bits back as they were; every other mask bit stays as it is now.
void kbc_interrupts_restore(void);

#endif
