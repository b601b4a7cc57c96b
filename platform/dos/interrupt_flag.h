// Interrupts off around a few accesses that an interrupt handler must not see half done, then
// back as they were.
// References: Intel 80386 Programmer's Reference Manual, CLI, STI and FLAGS.
#ifndef MORVI_PLATFORM_DOS_INTERRUPT_FLAG_H
#define MORVI_PLATFORM_DOS_INTERRUPT_FLAG_H

#include <stdint.h>

const uint16_t FLAGS_INTERRUPT = 0x0200;

// Returns the flags as they were.
inline uint16_t interrupts_off(void) {
    uint16_t flags;
    asm volatile("pushfw\n\tpopw %0\n\tcli" : "=r"(flags) : : "memory");
    return flags;
}

inline void interrupts_restore(uint16_t flags) {
    if ((flags & FLAGS_INTERRUPT) != 0) {
        asm volatile("sti" : : : "memory");
    }
}

#endif
