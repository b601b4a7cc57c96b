// Byte handshake with the EC host interface and the 8042.
#ifndef MORVI_CONTROLLER_HANDSHAKE_H
#define MORVI_CONTROLLER_HANDSHAKE_H

#include "controller/controller_state.h"
#include "controller/ec_host_interface.h"
#include "controller/kbc.h"
#include "platform/platform.h"

#include <stdint.h>

void kbc_write_command(KbcCommand command);
void ec_write_command(uint8_t value);
void ec_write_data(uint8_t value);
uint8_t ec_read_data(void);
// ec_read_data for a byte the run cannot do without: a wait that runs out marks the EC as not
// responding at once.
uint8_t ec_read_answer(void);

// The first count bytes of the buffer from offset 0, each through ec_write_data's handshake, or
// into it, each through ec_read_data's, with the same accesses at the ports; the ports and the
// not-responding flag are read once per run instead of once per byte.
void ec_write_data_run(Buffer buffer, uint16_t count);
void ec_read_data_run(Buffer buffer, uint16_t count);

// Set once a write wait ran out or too many read waits in a row did; from then on every EC
// operation returns at once without touching a port.
bool ec_not_responding(void);
// Set when the 8042 did not take the last command within its bound.
bool kbc_command_lost(void);

// Every value of controller_state back to zero, as a fresh program load finds it.
void reset_controller_state(void);

#endif
