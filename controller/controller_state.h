// What the controller layer keeps from one call to the next, in one object: zero when the program
// starts (the DOS start-up clears its BSS), and put back to zero as a whole between host runs.
#ifndef MORVI_CONTROLLER_CONTROLLER_STATE_H
#define MORVI_CONTROLLER_CONTROLLER_STATE_H

#include "controller/ec_host_interface.h"

#include <stdint.h>

struct ControllerState {
    PortPair port_pair; // chosen once at start-up, read on every EC access
    uint8_t flash_id;   // read once in the set-up; selects the program opcode
    bool flash_id_read; // the EC gave it: the record of the run names it
    // Set once a write wait ran out or EC_SILENT_READS read waits in a row did; from then on
    // every EC operation returns at once without touching a port.
    bool ec_silent;
    uint16_t silent_read_waits; // read waits in a row that ran out
    // In a run of reads: the offset just past the last read whose wait ran out; 0 while none did.
    uint16_t silent_run_end;
    bool kbc_lost;                  // the 8042 did not take the last command within its bound
    uint8_t pic_master_bits_before; // IRQ 1's mask bit as it was before the run masked it
    uint8_t pic_slave_bits_before;  // IRQ 12's
};

extern ControllerState controller_state;

#endif
