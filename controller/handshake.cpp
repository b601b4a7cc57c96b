// References: ACPI specification, embedded controller interface chapter; IBM PC/AT Technical
// Reference, 8042 keyboard controller.
#include "controller/handshake.h"

#include "controller/kbc.h"
#include "platform/platform.h"

PortPair port_pair;

namespace {

bool ec_silent;
uint16_t silent_read_waits;
bool kbc_lost;

// The rest of a write wait after a first status read showed IBF set. The clock is read only on
// every CLOCK_POLL_INTERVAL-th status read, and the first such read starts the bound. Out of
// line, so that the ready path of every byte stays one status read and one test.
__attribute__((noinline)) bool wait_input_buffer_empty_slow(uint16_t status_port,
                                                            uint32_t timeout_ms) {
    uint16_t polls_since_clock = 1;
    bool clock_started = false;
    uint32_t start_ms = 0;
    for (;;) {
        if ((port_read_byte(status_port) & STATUS_IBF) == 0) {
            return true;
        }
        if (++polls_since_clock != CLOCK_POLL_INTERVAL) {
            continue;
        }
        polls_since_clock = 0;
        uint32_t now_ms = clock_ms();
        if (!clock_started) {
            start_ms = now_ms;
            clock_started = true;
        } else if (now_ms - start_ms > timeout_ms) {
            return false; // ">" waits at least the whole bound, whatever the clock's grain
        }
    }
}

inline bool wait_input_buffer_empty(uint16_t status_port, uint32_t timeout_ms) {
    if ((port_read_byte(status_port) & STATUS_IBF) == 0) {
        return true;
    }
    return wait_input_buffer_empty_slow(status_port, timeout_ms);
}

// The idle count between read polls; volatile keeps its steps in the program.
void read_pause(void) {
    for (volatile uint16_t step = 0; step < EC_READ_PAUSE_STEPS; step = step + 1) {
    }
}

// The rest of a read wait after its first status read showed no OBF: a pause before each further
// poll, and after the last of EC_READ_MAX_POLLS a last pause before the wait gives up.
__attribute__((noinline)) bool wait_output_buffer_full_slow(void) {
    for (uint32_t polls = 1;; ++polls) {
        read_pause();
        if (polls == EC_READ_MAX_POLLS) {
            return false;
        }
        if ((port_read_byte(port_pair.command_port) & STATUS_OBF) != 0) {
            return true;
        }
    }
}

inline bool wait_output_buffer_full(void) {
    if ((port_read_byte(port_pair.command_port) & STATUS_OBF) != 0) {
        return true;
    }
    return wait_output_buffer_full_slow();
}

void ec_write(uint16_t port, uint8_t value) {
    if (ec_silent) {
        return;
    }
    if (!wait_input_buffer_empty(port_pair.command_port, EC_WRITE_TIMEOUT_MS)) {
        ec_silent = true;
        return;
    }
    port_write_byte(port, value);
}

} // namespace

void kbc_write_command(uint8_t command) {
    if (!wait_input_buffer_empty(KBC_COMMAND_PORT, KBC_WRITE_TIMEOUT_MS)) {
        kbc_lost = true;
        return;
    }
    kbc_lost = false;
    port_write_byte(KBC_COMMAND_PORT, command);
}

void ec_write_command(uint8_t value) {
    ec_write(port_pair.command_port, value);
}

void ec_write_data(uint8_t value) {
    ec_write(port_pair.data_port, value);
}

uint8_t ec_read_data(void) {
    if (ec_silent) {
        return EC_NO_ANSWER;
    }
    if (wait_output_buffer_full()) {
        silent_read_waits = 0;
    } else if (++silent_read_waits == EC_SILENT_READS) {
        ec_silent = true;
    }
    return port_read_byte(port_pair.data_port);
}

uint8_t ec_read_answer(void) {
    uint8_t value = ec_read_data();
    if (silent_read_waits != 0) {
        ec_silent = true;
    }
    return value;
}

bool ec_not_responding(void) {
    return ec_silent;
}

bool kbc_command_lost(void) {
    return kbc_lost;
}

void reset_controller_state(void) {
    port_pair.data_port = 0;
    port_pair.command_port = 0;
    ec_silent = false;
    silent_read_waits = 0;
    kbc_lost = false;
}
