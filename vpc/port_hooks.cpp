/*
 * Carries the guest's byte-wide IN and OUT to the simulated bus through two Unicorn hooks. A write
 * is offered to the claim first; what is left must pass modelled, is counted, reaches the bus, and
 * only then is reported to the listener. Reads take the same path without the claim. Once the run
 * has ended, accesses have no effect.
 */
#include "vpc/port_hooks.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

namespace vpc {

namespace {

bool known_port(uint16_t port) {
    return sim::PortBus::is_traced(port) || port == sim::PIT_CHANNEL0_PORT ||
           port == sim::PIT_MODE_PORT;
}

std::string hex(uint32_t value) {
    char text[12];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

} // namespace

PortHooks::PortHooks(Guest &guest, sim::Machine &machine, CodeWatch &code, PortListener listener,
                     PortClaim claim)
    : guest_(guest), machine_(machine), code_(code), listener_(std::move(listener)),
      claim_(std::move(claim)) {
    uc_hook in_hook = 0;
    uc_hook out_hook = 0;
    // A begin of 1 above an end of 0 makes Unicorn hook every address. It keeps this as user data,
    // so the object must stay where it is while the engine can run.
    if (uc_hook_add(guest.engine(), &in_hook, UC_HOOK_INSN, reinterpret_cast<void *>(&on_in), this,
                    1, 0, UC_X86_INS_IN) != UC_ERR_OK ||
        uc_hook_add(guest.engine(), &out_hook, UC_HOOK_INSN, reinterpret_cast<void *>(&on_out),
                    this, 1, 0, UC_X86_INS_OUT) != UC_ERR_OK) {
        throw std::runtime_error("cannot hook IN and OUT");
    }
}

bool PortHooks::modelled(uint32_t port, int size, const char *direction) {
    // No new fault is raised here, as the run already has its outcome.
    if (guest_.outcome() != Outcome::Running) {
        return false;
    }
    if (size != 1) {
        guest_.fault(std::string(direction) + " of " + std::to_string(size) + " bytes at port " +
                     hex(port) + "h is not modelled (only byte accesses)");
        return false;
    }
    if (!known_port(uint16_t(port))) {
        guest_.fault(std::string(direction) + " at port " + hex(port) +
                     "h, which the rig does not model");
        return false;
    }
    return true;
}

void PortHooks::count(uint16_t port) {
    ++counts_.accesses;
    code_.note_io();
    // Without an EC the port still counts as an access, but not as a data byte.
    if (port == machine_.ec().data_port() && !machine_.config().no_ec) {
        ++counts_.data_bytes;
    }
}

uint32_t PortHooks::on_in(uc_engine *, uint32_t port, int size, void *self) {
    PortHooks &hooks = *static_cast<PortHooks *>(self);
    if (!hooks.modelled(port, size, "IN")) {
        // Unicorn needs a value even for a refused read.
        return sim::OPEN_BUS_VALUE;
    }
    hooks.count(uint16_t(port));
    const uint8_t value = hooks.machine_.bus().read(uint16_t(port));
    hooks.listener_(false, uint16_t(port), value);
    return value;
}

void PortHooks::on_out(uc_engine *, uint32_t port, int size, uint32_t value, void *self) {
    PortHooks &hooks = *static_cast<PortHooks *>(self);
    // A claimed write is neither counted nor passed to the bus or the listener. The size test
    // comes first so that the cast to a byte loses nothing.
    if (hooks.guest_.outcome() == Outcome::Running && size == 1 &&
        hooks.claim_(uint16_t(port), uint8_t(value))) {
        hooks.code_.note_io();
        return;
    }
    if (!hooks.modelled(port, size, "OUT")) {
        return;
    }
    hooks.count(uint16_t(port));
    sim::Machine &machine = hooks.machine_;
    // The write itself reports no refusal, so growth of the 8254's list of unsupported writes
    // shows it: 2 entries before and 3 after mean a fault, and the listener is not told.
    const size_t refused = machine.pit().unsupported_writes().size();
    machine.bus().write(uint16_t(port), uint8_t(value));
    if (machine.pit().unsupported_writes().size() != refused) {
        hooks.guest_.fault("OUT " + hex(value & 0xFF) + "h to the 8254 at port " + hex(port) +
                           "h: only the channel 0 latch is modelled");
        return;
    }
    hooks.listener_(true, uint16_t(port), uint8_t(value));
}

} // namespace vpc
