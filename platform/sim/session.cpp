/*
 * Holds the one pointer through which the platform functions reach their machine. The constructor
 * sets it and the destructor clears it, so platform calls belong between the two. A second session
 * at the same time, or a call with none bound, prints a message and aborts.
 */
#include "platform/sim/session.h"

#include <cstdio>
#include <cstdlib>

namespace sim {

namespace {

Session *bound_session = nullptr;

// The count of the first NoMemory fault, or 0 when the config has none; later ones are not looked
// at.
uint32_t refused_allocation(const std::vector<Fault> &faults) {
    for (const Fault &fault : faults) {
        if (fault.kind == FaultKind::NoMemory) {
            return fault.count;
        }
    }
    return 0;
}

uint8_t attribute_under_cursor(const TextScreen &screen) {
    const uint8_t found = screen.attribute_at(screen.cursor_column(), screen.cursor_row());
    // A blinking cell of 0x87 gives 0x07.
    return static_cast<uint8_t>(found & ~ATTRIBUTE_BLINK);
}

} // namespace

Session::Session(Machine &machine, bool stdout_redirected)
    : machine_(machine), stdout_redirected_(stdout_redirected),
      text_attribute_(attribute_under_cursor(machine.screen())),
      buffers_(refused_allocation(machine.config().faults)),
      files_(machine.config().faults, machine.config().files_wait_for_keyboard,
             machine.config().disk_free),
      server_(machine.config()) {
    if (bound_session != nullptr) {
        std::fprintf(stderr, "platform/sim: a session is already bound\n");
        std::abort();
    }
    bound_session = this;
}

Session::~Session() {
    files_.close_all();
    buffers_.free_all();
    bound_session = nullptr;
}

Session &Session::current() {
    if (bound_session == nullptr) {
        std::fprintf(stderr, "platform/sim: platform operation with no machine bound\n");
        std::abort();
    }
    return *bound_session;
}

void Session::set_progress_hook(std::function<void()> hook, uint32_t every) {
    hook_ = std::move(hook);
    // An interval of 0 counts as 1, which calls the hook at every port access.
    hook_interval_ = every == 0 ? 1 : every;
    accesses_since_hook_ = 0;
}

} // namespace sim
