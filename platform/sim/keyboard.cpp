// The keyboard operations. The simulated PC has no BIOS and no firmware, so nothing holds a key
// here; each call is only recorded, so that a test sees where it falls among the port accesses.
#include "platform/platform.h"
#include "platform/sim/session.h"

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
