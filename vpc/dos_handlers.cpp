// The DOS calls that go through the program's own handlers: a read error through the critical-
// error handler (INT 24h), console output that meets a ^C through the Ctrl-C handler (INT 23h),
// and how DOS goes on once they return.
// References: the DOS interrupt list (INT 23h, INT 24h; Ctrl-C checking).
#include "vpc/dos_services.h"

namespace vpc {

namespace {

// A disk that fails a read keeps failing it here, so a handler that only ever retries would
// hold the program forever; DOS itself retries without bound.
constexpr uint32_t CRITICAL_RETRY_LIMIT = 3;

} // namespace

// DOS asks the critical-error handler first; its own would prompt, which nobody can answer here.
void DosServices::read_error() {
    if (vector_is_dos_own(VECTOR_CRITICAL_ERROR)) {
        guest_.fault("a read error with DOS's own critical-error handler in place: it would "
                     "prompt \"Abort, Retry, Fail?\"");
        return;
    }
    context_.critical_error.raise(vectors_[VECTOR_CRITICAL_ERROR],
                                  context_.settings.critical_error_allows);
}

// The caller's registers are back: the read's handle, count and buffer are the caller's.
void DosServices::critical_error_answered() {
    CriticalResolution resolution{};
    if (!context_.critical_error.finish(resolution)) {
        return;
    }
    const uint16_t handle = guest_.reg(UC_X86_REG_BX);
    switch (resolution.answer) {
    case CriticalAnswer::Fail:
        retries_ = 0;
        return fail(DOS_ERROR_FAIL_ON_INT24);
    case CriticalAnswer::Ignore:
        retries_ = 0;
        return succeed(uint16_t(context_.files.skip(handle, guest_.reg(UC_X86_REG_CX))));
    case CriticalAnswer::Retry:
        if (++retries_ > CRITICAL_RETRY_LIMIT) {
            guest_.fault("the critical-error handler answered retry " +
                         std::to_string(CRITICAL_RETRY_LIMIT + 1) +
                         " times to a read error that stays (called at " + guest_.where() + ")");
            return;
        }
        return read_file();
    case CriticalAnswer::Abort:
        break;
    }
    if (resolution.given == CriticalAnswer::Abort) {
        guest_.fault("the critical-error handler answered abort to a read error: DOS would end "
                     "the program without its teardown (called at " +
                     guest_.where() + ")");
    } else {
        guest_.fault(std::string("the critical-error handler answered ") +
                     answer_name(resolution.given) +
                     " to a read error, which the call does not allow: DOS makes that abort and "
                     "would end the program without its teardown (called at " +
                     guest_.where() + ")");
    }
}

// DOS's look at the keyboard before it writes to the console.
bool DosServices::console_goes_on() {
    const ConsoleBreak found = break_pending_ ? ConsoleBreak::CtrlC : console_.check();
    break_pending_ = false;
    if (guest_.outcome() != Outcome::Running) {
        return false;
    }
    if (found == ConsoleBreak::WaitsForKey) {
        guest_.fault("a ^S typed ahead makes DOS wait for the next key before it writes to the "
                     "console, and none may come (called at " +
                     guest_.where() + ")");
        return false;
    }
    if (found == ConsoleBreak::None) {
        return true;
    }
    if (vector_is_dos_own(VECTOR_CTRL_C)) {
        guest_.fault("a ^C typed ahead with DOS's own Ctrl-C handler in place: DOS would end the "
                     "program without its teardown (called at " +
                     guest_.where() + ")");
        return false;
    }
    context_.ctrl_c.raise(vectors_[VECTOR_CTRL_C]);
    return false;
}

void DosServices::ctrl_break() {
    if (vector_is_dos_own(VECTOR_CTRL_BREAK)) {
        break_pending_ = true;
        return;
    }
    guest_.enter_interrupt(vectors_[VECTOR_CTRL_BREAK]);
}

void DosServices::ctrl_c_returned() {
    if (context_.ctrl_c.finish()) {
        interrupt();
    }
}

} // namespace vpc
