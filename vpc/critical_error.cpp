/*
 * Builds the stack a DOS critical-error handler expects, sends the CPU into it and later turns its
 * AL into a decision. raise() saves the caller's registers and sets pending_; is_return() accepts
 * the stub's interrupt only while that is set; finish() clears it, checks the answer and the
 * stack, and puts the registers back. saved_ and allowed_ carry the state between them, so one
 * raise() has to be finished before the next.
 */
#include "vpc/critical_error.h"

#include <cstdio>

#include "vpc/rig_settings.h"

namespace vpc {

namespace {

// The caller's registers as DOS pushes them above the handler's own return frame, then the
// registers the rig puts back itself.
const uc_x86_reg SAVED_REGISTERS[] = {UC_X86_REG_ES, UC_X86_REG_DS, UC_X86_REG_BP, UC_X86_REG_DI,
                                      UC_X86_REG_SI, UC_X86_REG_DX, UC_X86_REG_CX, UC_X86_REG_BX,
                                      UC_X86_REG_AX, UC_X86_REG_SS, UC_X86_REG_SP, UC_X86_REG_CS,
                                      UC_X86_REG_IP};
constexpr size_t PUSHED_REGISTERS = 9; // ES to AX

uint16_t flags(const Guest &guest) {
    return guest.reg(UC_X86_REG_FLAGS);
}

// DOS 3.1 and later: a disallowed ignore or retry becomes fail, a disallowed fail abort.
CriticalAnswer allowed_answer(CriticalAnswer answer, uint8_t allowed) {
    // The order matters, because a fail made here is itself checked next: with no answer allowed,
    // a retry becomes fail and then abort. Abort passes through unchanged.
    if ((answer == CriticalAnswer::Ignore && (allowed & CRITICAL_ALLOWS_IGNORE) == 0) ||
        (answer == CriticalAnswer::Retry && (allowed & CRITICAL_ALLOWS_RETRY) == 0)) {
        answer = CriticalAnswer::Fail;
    }
    if (answer == CriticalAnswer::Fail && (allowed & CRITICAL_ALLOWS_FAIL) == 0) {
        answer = CriticalAnswer::Abort;
    }
    return answer;
}

} // namespace

const char *answer_name(CriticalAnswer answer) {
    switch (answer) {
    case CriticalAnswer::Ignore:
        return "ignore";
    case CriticalAnswer::Retry:
        return "retry";
    case CriticalAnswer::Abort:
        return "abort";
    case CriticalAnswer::Fail:
        break;
    }
    return "fail";
}

CriticalError::CriticalError(Guest &guest, AccessMap &access) : guest_(guest) {
    install_stub(guest_, access, CRITICAL_ERROR_STUB_OFFSET);
}

void CriticalError::raise(uint32_t vector, const CriticalCause &cause, uint8_t allowed) {
    // SP has to be read before the pushes below move it, since finish() works out the expected
    // stack from it.
    for (size_t i = 0; i < saved_.size(); ++i) {
        saved_[i] = guest_.reg(SAVED_REGISTERS[i]);
    }
    // The caller's INT 21h frame, its registers, and the handler's frame back into "DOS".
    guest_.push(flags(guest_));
    guest_.push(guest_.reg(UC_X86_REG_CS));
    guest_.push(guest_.reg(UC_X86_REG_IP));
    // Runs from AX down to ES, so ES ends up at the lowest address.
    for (size_t i = PUSHED_REGISTERS; i-- > 0;) {
        guest_.push(saved_[i]);
    }
    // The interrupt flag is cleared only after this push, so the handler's IRET brings back the
    // caller's own setting.
    guest_.push(flags(guest_));
    guest_.push(RIG_STUB_SEGMENT);
    guest_.push(CRITICAL_ERROR_STUB_OFFSET);
    guest_.set_reg(UC_X86_REG_FLAGS, uint16_t(flags(guest_) & ~FLAG_INTERRUPT));
    guest_.set_reg8(UC_X86_REG_AH, uint8_t(cause.operation | allowed));
    guest_.set_reg8(UC_X86_REG_AL, cause.drive);
    guest_.set_reg(UC_X86_REG_DI, cause.error);
    guest_.set_reg(UC_X86_REG_CS, uint16_t(vector >> 16));
    guest_.set_reg(UC_X86_REG_IP, uint16_t(vector));
    pending_ = true;
    allowed_ = allowed;
}

bool CriticalError::is_return(uint32_t number) const {
    return pending_ && at_stub_return(guest_, number, CRITICAL_ERROR_STUB_OFFSET);
}

bool CriticalError::finish(CriticalResolution &resolution) {
    pending_ = false;
    const uint8_t answer = guest_.reg8(UC_X86_REG_AL);
    if (answer > uint8_t(CriticalAnswer::Fail)) {
        guest_.fault("the critical-error handler answered " + std::to_string(answer) +
                     ", which DOS does not know");
        return false;
    }
    // The handler's IRET takes off its own three words and leaves the other twelve: a caller's SP
    // of 1000h must now be 0FE8h. A handler that ends with a plain RETF leaves its flags word
    // behind, giving 0FE6h, and is stopped here.
    const uint16_t expected_sp = uint16_t(saved_[10] - 2 * (3 + PUSHED_REGISTERS));
    if (guest_.reg(UC_X86_REG_SP) != expected_sp || guest_.reg(UC_X86_REG_SS) != saved_[9]) {
        guest_.fault("the critical-error handler returned with a different stack");
        return false;
    }
    for (size_t i = 0; i < saved_.size(); ++i) {
        guest_.set_reg(SAVED_REGISTERS[i], saved_[i]);
    }
    resolution.given = CriticalAnswer(answer);
    resolution.answer = allowed_answer(resolution.given, allowed_);
    return true;
}

} // namespace vpc
