#include "platform/dos/interrupt_call.h"

// One copy of the block's set-up instead of one at every call of a service.

[[gnu::noinline]] InterruptRegisters interrupt_registers(uint16_t ax) {
    InterruptRegisters registers = {};
    registers.ax = ax;
    registers.ds = program_data_segment();
    registers.es = registers.ds;
    return registers;
}
