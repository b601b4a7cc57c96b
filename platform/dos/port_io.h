// One x86 port instruction per access, no added waiting.
// References: Intel 80386 Programmer's Reference Manual, IN and OUT.
#ifndef MORVI_PLATFORM_DOS_PORT_IO_H
#define MORVI_PLATFORM_DOS_PORT_IO_H

#include <stdint.h>

inline uint8_t port_in(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

inline void port_out(uint16_t port, uint8_t value) {
    asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port));
}

#endif
