// The task priority around the time the keyboard interface is disabled.
#ifndef MORVI_PLATFORM_UEFI_KEYBOARD_GUARD_H
#define MORVI_PLATFORM_UEFI_KEYBOARD_GUARD_H

#include <stdint.h>

void keyboard_guard_before_write(uint16_t port, uint8_t value);
void keyboard_guard_after_write(uint16_t port, uint8_t value);

#endif
