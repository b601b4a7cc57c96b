// The DOS calls that go through the program's own handlers: a read error and a write-protected
// disk through the critical-error handler (INT 24h), console output that meets a ^C through the
// Ctrl-C handler (INT 23h), and how DOS goes on once they return.
// References: the DOS interrupt list (INT 23h, INT 24h; Ctrl-C checking).
#include "vpc/dos_services.h"

namespace vpc {

namespace {

// A disk that fails a read keeps failing it here, so a handler that only ever retries would
// hold the program forever; DOS itself retries without bound.
constexpr uint32_t CRITICAL_RETRY_LIMIT = 3;

// The read fault is reported on C:, where the image lies.
constexpr uint8_t DRIVE_C = 0x02;

} // namespace

const char *DosServices::error_name() const {
    return critical_call_ == DiskCall::Read ? "a read error" : "a write-protect error";
}

// DOS asks the critical-error handler first; its own would prompt, which nobody can answer here.
void DosServices::read_error() {
    critical_call_ = DiskCall::Read;
    if (vector_is_dos_own(VECTOR_CRITICAL_ERROR)) {
        guest_.fault("a read error with DOS's own critical-error handler in place: it would "
                     "prompt \"Abort, Retry, Fail?\"");
        return;
    }
    context_.critical_error.raise(vectors_[VECTOR_CRITICAL_ERROR],
                                  CriticalCause{CRITICAL_AREA_DATA, DRIVE_C, CRITICAL_READ_FAULT},
                                  context_.settings.critical_error_allows);
}

// A folder's entry written (create, delete) cannot be ignored; a file's data can.
void DosServices::write_protected(DiskCall call, char drive) {
    critical_call_ = call;
    if (vector_is_dos_own(VECTOR_CRITICAL_ERROR)) {
        guest_.fault("a write-protect error with DOS's own critical-error handler in place: it "
                     "would prompt \"Abort, Retry, Fail?\" (called at " +
                     guest_.where() + ")");
        return;
    }
    const bool data = call == DiskCall::Write;
    const uint8_t allowed =
        data ? context_.settings.critical_error_allows
             : uint8_t(context_.settings.critical_error_allows & ~CRITICAL_ALLOWS_IGNORE);
    const CriticalCause cause{
        uint8_t(CRITICAL_WRITE | (data ? CRITICAL_AREA_DATA : CRITICAL_AREA_DIRECTORY)),
        uint8_t(drive - 'A'), CRITICAL_WRITE_PROTECT};
    context_.critical_error.raise(vectors_[VECTOR_CRITICAL_ERROR], cause, allowed);
}

// Back into the call that met the error, with the caller's registers.
void DosServices::retry_call() {
    switch (critical_call_) {
    case DiskCall::Read:
        return read_file();
    case DiskCall::Write:
        return write_file();
    case DiskCall::Create:
        return create_new_file();
    case DiskCall::Delete:
        return delete_file();
    }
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
        // DOS goes on as if the call had done its work: a read moves on, a write took it all.
        if (critical_call_ == DiskCall::Read) {
            return succeed(uint16_t(context_.files.skip(handle, guest_.reg(UC_X86_REG_CX))));
        }
        return succeed(guest_.reg(UC_X86_REG_CX));
    case CriticalAnswer::Retry:
        if (++retries_ > CRITICAL_RETRY_LIMIT) {
            guest_.fault("the critical-error handler answered retry " +
                         std::to_string(CRITICAL_RETRY_LIMIT + 1) + " times to " + error_name() +
                         " that stays (called at " + guest_.where() + ")");
            return;
        }
        return retry_call();
    case CriticalAnswer::Abort:
        break;
    }
    if (resolution.given == CriticalAnswer::Abort) {
        guest_.fault(std::string("the critical-error handler answered abort to ") + error_name() +
                     ": DOS would end the program without its teardown (called at " +
                     guest_.where() + ")");
    } else {
        guest_.fault(std::string("the critical-error handler answered ") +
                     answer_name(resolution.given) + " to " + error_name() +
                     ", which the call does not allow: DOS makes that abort and would end the "
                     "program without its teardown (called at " +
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
