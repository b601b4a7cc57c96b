// 8042 keyboard controller: its ports, the commands this tool sends and the bounds of what it
// reads back.
// References: IBM PC/AT Technical Reference, keyboard controller (8042) commands and status.
#ifndef MORVI_CONTROLLER_KBC_H
#define MORVI_CONTROLLER_KBC_H

#include <stdint.h>

const uint16_t KBC_DATA_PORT = 0x60;    // on read: the byte the keyboard (or the mouse) sent
const uint16_t KBC_COMMAND_PORT = 0x64; // command on write, status on read
const uint16_t KBC_STATUS_PORT = KBC_COMMAND_PORT;

// The 8042 commands this tool sends; neither has a reply.
enum KbcCommand : uint8_t {
    KBC_DISABLE_KEYBOARD = 0xAD, // the keyboard interface stops clocking keys in
    KBC_ENABLE_KEYBOARD = 0xAE,  // and starts again, sending what it held meanwhile
};

const uint32_t KBC_WRITE_TIMEOUT_MS = 1000;

// The keyboard holds what is typed while its interface is disabled and sends it once 0xAE is
// taken, a byte about every millisecond. For this long after 0xAE every byte the 8042 offers is
// read and dropped: one look at the status per round, each round followed by its pause, so the
// accesses do not depend on the grain of the clock.
const uint16_t KBC_DRAIN_TIME_MS = 100;
const uint16_t KBC_DRAIN_ROUND_MS = 1;
const uint16_t KBC_DRAIN_ROUNDS = KBC_DRAIN_TIME_MS / KBC_DRAIN_ROUND_MS;
// Bytes read in one round at most: far more than a keyboard sends in a millisecond, so only an
// 8042 that always shows a byte (or nothing at 0x64 at all) meets it.
const uint16_t KBC_DRAIN_BYTES_PER_ROUND = 32;

#endif
