// What the keyboard sends once its interface is enabled again: the keys typed while it was
// disabled. They are dropped, so that no letter reaches the prompt and no Ctrl-C, Ctrl-Break or
// Ctrl-Alt-Del typed during the flash is acted on after it.
#ifndef MORVI_CONTROLLER_KBC_DRAIN_H
#define MORVI_CONTROLLER_KBC_DRAIN_H

// Reads and drops every byte the 8042 offers for KBC_DRAIN_TIME_MS. Call right after 0xAE was
// taken, while nobody else may read port 0x60 (IRQ 1 and IRQ 12 masked, or the task priority
// raised).
void kbc_drain_output(void);

#endif
