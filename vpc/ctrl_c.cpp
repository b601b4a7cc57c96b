/*
 * Enters the program's handler on a hand-built interrupt frame whose return address is a rig stub,
 * and later resumes the caller. raise() saves CS:IP and SS:SP, is_return() recognises the stub's
 * interrupt, and finish() compares the stack with the saved one before restoring CS:IP, so the
 * three belong in that order.
 */
#include "vpc/ctrl_c.h"

#include "vpc/rig_stubs.h"

namespace vpc {

namespace {

constexpr uint16_t WORD = 2;

} // namespace

CtrlC::CtrlC(Guest &guest, AccessMap &access) : guest_(guest) {
    install_stub(guest_, access, CTRL_C_STUB_OFFSET);
}

void CtrlC::raise(uint32_t vector) {
    caller_cs_ = guest_.reg(UC_X86_REG_CS);
    caller_ip_ = guest_.reg(UC_X86_REG_IP);
    caller_ss_ = guest_.reg(UC_X86_REG_SS);
    caller_sp_ = guest_.reg(UC_X86_REG_SP);
    const uint16_t flags = guest_.reg(UC_X86_REG_FLAGS);
    guest_.push(flags);
    guest_.push(RIG_STUB_SEGMENT);
    guest_.push(CTRL_C_STUB_OFFSET);
    // Cleared only after the old flags were pushed, so an IRET brings the caller's own back.
    guest_.set_reg(UC_X86_REG_FLAGS, uint16_t(flags & ~(FLAG_INTERRUPT | FLAG_TRAP)));
    guest_.set_reg(UC_X86_REG_CS, uint16_t(vector >> 16));
    guest_.set_reg(UC_X86_REG_IP, uint16_t(vector));
    pending_ = true;
}

bool CtrlC::is_return(uint32_t number) const {
    return pending_ && at_stub_return(guest_, number, CTRL_C_STUB_OFFSET);
}

bool CtrlC::finish() {
    pending_ = false;
    const uint16_t sp = guest_.reg(UC_X86_REG_SP);
    // From SP 0100h the frame goes down to 00FAh; IRET pops three words, back to 0100h, while RETF
    // pops two and leaves 00FEh. The cast keeps the comparison right when SP wraps at 0.
    if (guest_.reg(UC_X86_REG_SS) != caller_ss_ ||
        (sp != caller_sp_ && sp != uint16_t(caller_sp_ - WORD))) {
        guest_.fault("the Ctrl-C handler returned with a different stack");
        return false;
    }
    if (sp != caller_sp_) { // RETF: the flags are still on the stack
        if ((guest_.reg(UC_X86_REG_FLAGS) & FLAG_CARRY) != 0) {
            guest_.fault("the Ctrl-C handler returned with carry set: DOS would end the program "
                         "without its teardown");
            return false;
        }
        // Drops the flags word that RETF left behind.
        guest_.set_reg(UC_X86_REG_SP, caller_sp_);
    }
    // The general registers stay as the handler left them, so the restarted call sees any change
    // it made.
    guest_.set_reg(UC_X86_REG_CS, caller_cs_);
    guest_.set_reg(UC_X86_REG_IP, caller_ip_);
    return true;
}

} // namespace vpc
