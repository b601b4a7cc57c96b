// The frame of every form that talks to the EC, the set-up and teardown of a flash: the 200 ms
// wait, the 8042's keyboard interface disabled with its interrupts masked, the EC in flash-update
// mode with its identity read; at the end the EC told to leave, 100 ms, the keyboard enabled and
// the keys typed meanwhile dropped.
#ifndef MORVI_DRIVER_EC_SESSION_H
#define MORVI_DRIVER_EC_SESSION_H

#include "driver/run_state.h"

#include <stdint.h>

const uint16_t SETUP_DELAY_MS = 200;
const uint16_t TEARDOWN_DELAY_MS = 100;

struct FormFrame {
    void (*draw_rows)(void); // null for a form without progress rows
    bool needs_buffers;
    // Runs between set-up and teardown once the EC gave its identity, prints its lines and
    // returns the exit status. The teardown then deletes an output file left incomplete and
    // frees the buffers; the image stays open for the code that opened it to close.
    int (*body)(RunState &run);
};

// Returns the exit status. An EC that does not give its identity gets its line and the
// teardown, without the body.
int run_in_ec_session(RunState &run, const FormFrame &frame);

#endif
