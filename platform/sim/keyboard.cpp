// The keyboard operations. The simulated PC has no BIOS and no firmware, so nothing holds a key
// typed ahead; each call is recorded, so that a test sees where it falls among the port
// accesses. The keys the tool asks for are those of --keys, one per wait.
#include "platform/key_rules.h"
#include "platform/platform.h"
#include "platform/sim/session.h"
#include "sim/option_values.h"

namespace {

void record(sim::KeyboardCall call) {
    sim::Session::current().record_keyboard_call(call);
}

} // namespace

void keyboard_buffer_flush(void) {
    record(sim::KeyboardCall::BufferFlush);
}

void keyboard_window_open(void) {
    record(sim::KeyboardCall::WindowOpen);
}

void keyboard_window_close(void) {
    record(sim::KeyboardCall::WindowClose);
}

void keyboard_keys_discard(void) {
    record(sim::KeyboardCall::KeysDiscard);
}

KeyPressed key_wait(uint32_t most_ms) {
    sim::Session &session = sim::Session::current();
    session.record_keyboard_call(sim::KeyboardCall::KeyWait);
    char key = 0;
    if (session.next_key_pressed(key)) {
        return key_of_character(key);
    }
    if (most_ms == KEY_WAIT_FOREVER) {
        throw sim::NoKeyLeft{};
    }
    session.machine().clock().advance_us(uint64_t(most_ms) * sim::US_PER_MS);
    return KEY_NONE;
}

// Nothing to wait for on the simulated PC: the run ends here, as the power going ends it.
void power_off_wait(void) {
    sim::Session::current().record_keyboard_call(sim::KeyboardCall::PowerOffWait);
}
