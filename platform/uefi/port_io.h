// One x86 port instruction per access: a UEFI application runs in ring 0, so in and out reach
// the ports directly.
#ifndef MORVI_PLATFORM_UEFI_PORT_IO_H
#define MORVI_PLATFORM_UEFI_PORT_IO_H

#include <stdint.h>

inline uint8_t port_in(uint16_t port) {
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port) : "memory");
    return value;
}

inline void port_out(uint16_t port, uint8_t value) {
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port) : "memory");
}

#endif
