/*
 * Checks the configuration, builds the devices around one clock and attaches them to their ports
 * on the bus. With a power-cut fault in the list, the bus also calls after_write(), which watches
 * the EC's state and reports the cut once, to the handler or as an exception.
 */
#include "sim/machine.h"

#include <stdexcept>

namespace sim {

namespace {

// The devices index tables and divide by these, so a bad value must not get that far.
const MachineConfig &validated(const MachineConfig &config) {
    if (config.ec_pair < 0 || config.ec_pair >= EC_PAIR_COUNT) {
        throw std::invalid_argument("ec_pair must be 0, 1 or 2");
    }
    if (config.flash_size == 0 || config.flash_size > MAX_FLASH_SIZE) {
        throw std::invalid_argument("flash_size must be 1 to 16 MiB");
    }
    if (config.screen_columns < 1 || config.screen_rows < 1) {
        throw std::invalid_argument("the screen needs at least one cell");
    }
    if (config.pit_reload < PIT_MODE3_STEP || config.pit_reload > PIT_RELOAD ||
        config.pit_reload % PIT_MODE3_STEP != 0) {
        throw std::invalid_argument("pit_reload must be even, 2 to 65536");
    }
    return config;
}

} // namespace

// Members are built in the order the class declares them. config_ must stay first, so that bad
// values throw before a device uses them, and clock_ must precede the bus and devices that take
// it.
Machine::Machine(const MachineConfig &config, uint8_t *screen_cells)
    : config_(validated(config)), bus_(clock_), ec_(config_), kbc_(config_, clock_),
      pit_(clock_, config_.pit_reload), pic_(config_),
      screen_(config.screen_columns, config.screen_rows, config.screen_attribute, screen_cells),
      smbios_(config_) {
    if (!config_.no_ec) {
        bus_.attach(ec_.data_port(), &ec_);
        bus_.attach(ec_.command_port(), &ec_);
    }
    if (!config_.no_kbc) {
        bus_.attach(KBC_DATA_PORT, &kbc_);
        bus_.attach(KBC_COMMAND_PORT, &kbc_);
    }
    bus_.attach(PIT_CHANNEL0_PORT, &pit_);
    bus_.attach(PIT_MODE_PORT, &pit_);
    bus_.attach(PIC_MASTER_DATA_PORT, &pic_);
    bus_.attach(PIC_SLAVE_DATA_PORT, &pic_);
    for (const Fault &fault : config_.faults) {
        if (fault.kind == FaultKind::PowerCut) {
            bus_.set_after_write([this] { after_write(); });
        }
    }
}

void Machine::after_write() {
    if (!ec_.power_cut() || power_cut_reported_) {
        return;
    }
    // Set before the handler or the throw, so that further writes do not report the cut again.
    power_cut_reported_ = true;
    const uint32_t block = ec_.requests().back().parameters[1];
    if (!on_power_cut_) {
        throw PowerCut{block};
    }
    on_power_cut_(block);
}

} // namespace sim
