// DOS and BIOS services called through a block of 16-bit registers. A 386-aware BIOS or DOS keeps
// only the 16-bit registers, so the assembly behind these (interrupt_call.S) keeps every 32-bit
// register and FS and GS across the int itself, and clears the direction flag after it.
// References: Ralf Brown's Interrupt List (INT 10h, INT 15h, INT 16h, INT 21h, INT 2Fh).
#ifndef MORVI_PLATFORM_DOS_INTERRUPT_CALL_H
#define MORVI_PLATFORM_DOS_INTERRUPT_CALL_H

#include <stddef.h>
#include <stdint.h>

// In, then out: the service's results and its flags. DS goes in only; of the flags only the
// carry goes in.
struct InterruptRegisters {
    uint16_t ax;
    uint16_t bx;
    uint16_t cx;
    uint16_t dx;
    uint16_t si;
    uint16_t di;
    uint16_t ds;
    uint16_t es;
    uint16_t flags;
};

// interrupt_call.S reads and writes the fields at these offsets.
static_assert(offsetof(InterruptRegisters, ax) == 0 && offsetof(InterruptRegisters, bx) == 2 &&
                  offsetof(InterruptRegisters, cx) == 4 && offsetof(InterruptRegisters, dx) == 6 &&
                  offsetof(InterruptRegisters, si) == 8 && offsetof(InterruptRegisters, di) == 10 &&
                  offsetof(InterruptRegisters, ds) == 12 &&
                  offsetof(InterruptRegisters, es) == 14 &&
                  offsetof(InterruptRegisters, flags) == 16,
              "the layout interrupt_call.S assumes");

const uint16_t FLAGS_CARRY = 0x0001;
const uint16_t FLAGS_ZERO = 0x0040;

extern "C" void video_interrupt(InterruptRegisters *registers);     // INT 10h
extern "C" void system_interrupt(InterruptRegisters *registers);    // INT 15h
extern "C" void keyboard_interrupt(InterruptRegisters *registers);  // INT 16h
extern "C" void dos_interrupt(InterruptRegisters *registers);       // INT 21h
extern "C" void multiplex_interrupt(InterruptRegisters *registers); // INT 2Fh

// The program's data segment, which DS, ES and SS hold throughout (CS holds the code alone).
inline uint16_t program_data_segment(void) {
    uint16_t segment;
    asm("movw %%ds, %0" : "=r"(segment));
    return segment;
}

// AX as given, DS and ES on the program's data segment, the carry set, the rest 0.
InterruptRegisters interrupt_registers(uint16_t ax);

inline uint16_t high_low(uint8_t high, uint8_t low) {
    return static_cast<uint16_t>(high << 8 | low);
}

inline bool carry_set(const InterruptRegisters &registers) {
    return (registers.flags & FLAGS_CARRY) != 0;
}

#endif
