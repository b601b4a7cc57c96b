// 8042 keyboard controller: command port and the commands this tool sends.
// References: IBM PC/AT Technical Reference, keyboard controller (8042) commands.
#ifndef MORVI_CONTROLLER_KBC_H
#define MORVI_CONTROLLER_KBC_H

#include <stdint.h>

const uint16_t KBC_COMMAND_PORT = 0x64; // command on write, status on read

// The 8042 commands this tool sends; neither has a reply.
enum KbcCommand : uint8_t {
    KBC_DISABLE_KEYBOARD = 0xAD, // the keyboard interface stops clocking keys in
    KBC_ENABLE_KEYBOARD = 0xAE,  // and starts again, sending what it held meanwhile
};

const uint32_t KBC_WRITE_TIMEOUT_MS = 1000;

#endif
