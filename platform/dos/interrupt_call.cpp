#include "platform/dos/interrupt_call.h"

// One copy of the block's set-up instead of one at every call of a service. The carry goes in
// set, so a service that does nothing at all (one the BIOS or DOS does not have) reads as a
// failure to every caller that looks at the carry.

[[gnu::noinline]] InterruptRegisters interrupt_registers(uint16_t ax) {
    InterruptRegisters registers = {};
    registers.ax = ax;
    registers.flags = FLAGS_CARRY;
    registers.ds = program_data_segment();
    registers.es = registers.ds;
    return registers;
}
