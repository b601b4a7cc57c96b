// References: ACPI specification, embedded controller interface chapter; IBM PC/AT Technical
// Reference, 8042 keyboard controller.
#include "controller/handshake.h"

#include "controller/controller_state.h"
#include "controller/kbc.h"
#include "platform/platform.h"

namespace {

static_assert(EC_WRITE_TIMEOUT_MS <= UINT32_MAX / STATUS_READS_PER_MS &&
                  KBC_WRITE_TIMEOUT_MS <= UINT32_MAX / STATUS_READS_PER_MS,
              "a write wait's count of status reads fits its counter");

// The rest of a write wait after a first status read showed IBF set. The clock is read only on
// every CLOCK_POLL_INTERVAL-th status read, and the first such read starts the bound; the
// count of status reads ends the wait where the clock does not run. Out of line, so that the
// ready path of every byte stays one status read and one test.
__attribute__((noinline)) bool wait_input_buffer_empty_slow(uint16_t status_port,
                                                            uint32_t timeout_ms) {
    uint32_t reads_left = timeout_ms * STATUS_READS_PER_MS - 1; // the first one was made
    uint16_t polls_since_clock = 1;
    bool clock_started = false;
    uint32_t start_ms = 0;
    for (; reads_left != 0; --reads_left) {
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
    return false;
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
__attribute__((noinline)) bool wait_output_buffer_full_slow(uint16_t status_port) {
    for (uint32_t polls = 1;; ++polls) {
        read_pause();
        if (polls == EC_READ_MAX_POLLS) {
            return false;
        }
        if ((port_read_byte(status_port) & STATUS_OBF) != 0) {
            return true;
        }
    }
}

inline bool wait_output_buffer_full(uint16_t status_port) {
    if ((port_read_byte(status_port) & STATUS_OBF) != 0) {
        return true;
    }
    return wait_output_buffer_full_slow(status_port);
}

// A read wait that ran out; true once it makes EC_SILENT_READS in a row.
bool count_silent_read(void) {
    if (++controller_state.silent_read_waits == EC_SILENT_READS) {
        controller_state.ec_silent = true;
    }
    return controller_state.ec_silent;
}

// The rest of a read wait in a run of reads, at offset: true when it ran out and made
// EC_SILENT_READS in a row. A gap since the last one that ran out means that a read between was
// answered.
__attribute__((noinline)) bool read_wait_silences_ec(uint16_t status_port, uint16_t offset) {
    if (wait_output_buffer_full_slow(status_port)) {
        return false;
    }
    if (offset != controller_state.silent_run_end) {
        controller_state.silent_read_waits = 0;
    }
    controller_state.silent_run_end = offset + 1;
    return count_silent_read();
}

// Bytes per trip of the loops that move a run: the loop's own count is paid once per trip.
const uint16_t RUN_STRIDE = 4;

inline bool write_run_byte(Buffer buffer, uint16_t offset, uint16_t status_port,
                           uint16_t data_port) {
    if (!wait_input_buffer_empty(status_port, EC_WRITE_TIMEOUT_MS)) {
        return false;
    }
    port_write_byte(data_port, buffer_read_byte(buffer, offset));
    return true;
}

// False when a write wait ran out; the bytes after it are not written.
bool write_run(Buffer buffer, uint16_t count) {
    const uint16_t status_port = controller_state.port_pair.command_port;
    const uint16_t data_port = controller_state.port_pair.data_port;
    uint32_t offset = 0;
    for (; offset + RUN_STRIDE <= count; offset += RUN_STRIDE) {
#pragma GCC unroll 4
        for (uint32_t step = 0; step < RUN_STRIDE; ++step) {
            if (!write_run_byte(buffer, uint16_t(offset + step), status_port, data_port)) {
                return false;
            }
        }
    }
    for (; offset < count; ++offset) {
        if (!write_run_byte(buffer, uint16_t(offset), status_port, data_port)) {
            return false;
        }
    }
    return true;
}

// The byte is read and stored whether or not it came; false when its wait ran out and made the
// EC not responding.
inline bool read_run_byte(Buffer buffer, uint16_t offset, uint16_t status_port,
                          uint16_t data_port) {
    if ((port_read_byte(status_port) & STATUS_OBF) == 0 &&
        read_wait_silences_ec(status_port, offset)) {
        buffer_write_byte(buffer, offset, port_read_byte(data_port));
        return false;
    }
    buffer_write_byte(buffer, offset, port_read_byte(data_port));
    return true;
}

// Reads until count bytes came or the EC is taken as not responding; returns the bytes read.
uint16_t read_run(Buffer buffer, uint16_t count) {
    const uint16_t status_port = controller_state.port_pair.command_port;
    const uint16_t data_port = controller_state.port_pair.data_port;
    controller_state.silent_run_end = 0;
    uint32_t offset = 0;
    for (; offset + RUN_STRIDE <= count; offset += RUN_STRIDE) {
#pragma GCC unroll 4
        for (uint32_t step = 0; step < RUN_STRIDE; ++step) {
            if (!read_run_byte(buffer, uint16_t(offset + step), status_port, data_port)) {
                return uint16_t(offset + step + 1);
            }
        }
    }
    for (; offset < count; ++offset) {
        if (!read_run_byte(buffer, uint16_t(offset), status_port, data_port)) {
            return uint16_t(offset + 1);
        }
    }
    if (controller_state.silent_run_end != count) {
        controller_state.silent_read_waits = 0; // the run's last wait was answered
    }
    return count;
}

void ec_write(uint16_t port, uint8_t value) {
    if (controller_state.ec_silent) {
        return;
    }
    if (!wait_input_buffer_empty(controller_state.port_pair.command_port, EC_WRITE_TIMEOUT_MS)) {
        controller_state.ec_silent = true;
        return;
    }
    port_write_byte(port, value);
}

} // namespace

void kbc_write_command(KbcCommand command) {
    if (!wait_input_buffer_empty(KBC_COMMAND_PORT, KBC_WRITE_TIMEOUT_MS)) {
        controller_state.kbc_lost = true;
        return;
    }
    controller_state.kbc_lost = false;
    port_write_byte(KBC_COMMAND_PORT, command);
}

void ec_write_command(uint8_t value) {
    ec_write(controller_state.port_pair.command_port, value);
}

void ec_write_data(uint8_t value) {
    ec_write(controller_state.port_pair.data_port, value);
}

uint8_t ec_read_data(void) {
    if (controller_state.ec_silent) {
        return EC_NO_ANSWER;
    }
    if (wait_output_buffer_full(controller_state.port_pair.command_port)) {
        controller_state.silent_read_waits = 0;
    } else {
        count_silent_read();
    }
    return port_read_byte(controller_state.port_pair.data_port);
}

uint8_t ec_read_answer(void) {
    uint8_t value = ec_read_data();
    if (controller_state.silent_read_waits != 0) {
        controller_state.ec_silent = true;
    }
    return value;
}

void ec_write_data_run(Buffer buffer, uint16_t count) {
    if (!controller_state.ec_silent && !write_run(buffer, count)) {
        controller_state.ec_silent = true;
    }
}

void ec_read_data_run(Buffer buffer, uint16_t count) {
    uint16_t offset = controller_state.ec_silent ? 0 : read_run(buffer, count);
    for (; offset < count; ++offset) {
        buffer_write_byte(buffer, offset, EC_NO_ANSWER);
    }
}

bool ec_not_responding(void) {
    return controller_state.ec_silent;
}

bool kbc_command_lost(void) {
    return controller_state.kbc_lost;
}

void reset_controller_state(void) {
    controller_state = ControllerState();
}
