// The simulated PC: its devices, each owning its state, on one port bus with a virtual clock.
// Shared by morvi-sim (through platform/sim) and by the vpc rig (through its CPU emulator).
#ifndef MORVI_SIM_MACHINE_H
#define MORVI_SIM_MACHINE_H

#include <cstdint>
#include <functional>

#include "sim/ec_model.h"
#include "sim/fault.h"
#include "sim/kbc_model.h"
#include "sim/machine_config.h"
#include "sim/pic_model.h"
#include "sim/pit.h"
#include "sim/port_bus.h"
#include "sim/smbios_model.h"
#include "sim/text_screen.h"
#include "sim/virtual_clock.h"

namespace sim {

// Exit status of a run that a power-cut fault ended (vpc and morvi-sim).
constexpr int EXIT_POWER_CUT = 72;

// What a machine throws, by default, when a power-cut fault cuts the power.
struct PowerCut {
    uint32_t block; // the block whose erase request the EC took
};

// One simulated PC built from a MachineConfig: the clock, the bus and every device on it. The
// screen starts blank in config.screen_attribute with the cursor at column 1, row 1; its cells
// live in screen_cells when given (columns x rows x 2 bytes, owned by the caller).
class Machine {
  public:
    explicit Machine(const MachineConfig &config, uint8_t *screen_cells = nullptr);
    Machine(const Machine &) = delete;
    Machine &operator=(const Machine &) = delete;
    const MachineConfig &config() const { return config_; }
    VirtualClock &clock() { return clock_; }
    const VirtualClock &clock() const { return clock_; }
    PortBus &bus() { return bus_; }
    const PortBus &bus() const { return bus_; }
    EcModel &ec() { return ec_; }
    const EcModel &ec() const { return ec_; }
    KbcModel &kbc() { return kbc_; }
    const KbcModel &kbc() const { return kbc_; }
    TextScreen &screen() { return screen_; }
    const TextScreen &screen() const { return screen_; }
    Pit &pit() { return pit_; }
    const Pit &pit() const { return pit_; }
    PicModel &pic() { return pic_; }
    const PicModel &pic() const { return pic_; }
    const SmbiosModel &smbios() const { return smbios_; }
    // Called once, right after the bus has taken and traced the write with which the EC took
    // the erase request a power-cut fault names (the EC does not act on it and takes nothing
    // more). Without a handler the machine throws PowerCut from that bus write, out through
    // whatever made it.
    void set_on_power_cut(std::function<void(uint32_t block)> handler) {
        on_power_cut_ = std::move(handler);
    }

  private:
    void after_write();

    MachineConfig config_;
    VirtualClock clock_;
    PortBus bus_;
    EcModel ec_;
    KbcModel kbc_;
    Pit pit_;
    PicModel pic_;
    TextScreen screen_;
    SmbiosModel smbios_;
    std::function<void(uint32_t)> on_power_cut_;
    bool power_cut_reported_ = false;
};

} // namespace sim

#endif
