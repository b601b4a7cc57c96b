// IN and OUT of the guest, routed to the simulated PC's port bus. Only byte accesses to the
// ports the tool is meant to touch are modelled; anything else stops the rig.
// References: Intel 80386 Programmer's Reference (IN, OUT); Intel 8254 data sheet.
#ifndef MORVI_VPC_PORT_HOOKS_H
#define MORVI_VPC_PORT_HOOKS_H

#include <cstdint>
#include <functional>

#include "sim/machine.h"
#include "vpc/code_watch.h"
#include "vpc/guest.h"

namespace vpc {

struct PortCounts {
    uint64_t accesses = 0;
    uint64_t data_bytes = 0; // writes to and reads from the EC's data port
};

// Told of every access the devices took, after them: write, port, value (read or written).
using PortListener = std::function<void(bool, uint16_t, uint8_t)>;
// A write the rig takes itself before any check (port, value): true when it did.
using PortClaim = std::function<bool(uint16_t, uint8_t)>;

class PortHooks {
  public:
    PortHooks(Guest &guest, sim::Machine &machine, CodeWatch &code, PortListener listener,
              PortClaim claim);
    const PortCounts &counts() const { return counts_; }

  private:
    static uint32_t on_in(uc_engine *uc, uint32_t port, int size, void *self);
    static void on_out(uc_engine *uc, uint32_t port, int size, uint32_t value, void *self);
    bool modelled(uint32_t port, int size, const char *direction);
    void count(uint16_t port);

    Guest &guest_;
    sim::Machine &machine_;
    CodeWatch &code_;
    PortListener listener_;
    PortClaim claim_;
    PortCounts counts_;
};

} // namespace vpc

#endif
