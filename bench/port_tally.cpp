/*
 * Puts a forwarder in front of the EC, the keyboard controller and the timer on the simulated bus,
 * and sorts each access that passes through it into a counter. The device is served first and the
 * access noted afterwards, with the value read or written. One flag, set by the latest status read
 * of either controller, decides whether a timer access belongs to a wait.
 */
#include "bench/port_tally.h"

#include "sim/ec_interface.h"
#include "sim/kbc_model.h"
#include "sim/pit.h"

namespace bench {

class PortTally::Forwarder : public sim::PortDevice {
  public:
    Forwarder(PortTally &tally, sim::PortDevice &device) : tally_(tally), device_(device) {}
    uint8_t read(uint16_t port) override {
        const uint8_t value = device_.read(port);
        tally_.note(false, port, value);
        return value;
    }
    void write(uint16_t port, uint8_t value) override {
        device_.write(port, value);
        tally_.note(true, port, value);
    }

  private:
    PortTally &tally_;
    sim::PortDevice &device_;
};

PortTally::PortTally(sim::Machine &machine) : machine_(machine) {
    // A device that the configuration leaves out is not wrapped, as wrapping would attach it to
    // the bus.
    if (!machine.config().no_ec) {
        wrap(machine.ec().data_port(), machine.ec());
        wrap(machine.ec().command_port(), machine.ec());
    }
    if (!machine.config().no_kbc) {
        wrap(sim::KBC_DATA_PORT, machine.kbc());
        wrap(sim::KBC_COMMAND_PORT, machine.kbc());
    }
    wrap(sim::PIT_CHANNEL0_PORT, machine.pit());
    wrap(sim::PIT_MODE_PORT, machine.pit());
}

// Defined here because destroying the forwarders needs their complete type, which the header only
// declares.
PortTally::~PortTally() = default;

void PortTally::wrap(uint16_t port, sim::PortDevice &device) {
    // Each forwarder has its own heap allocation, so the pointer given to the bus stays valid when
    // the vector grows.
    forwarders_.push_back(std::make_unique<Forwarder>(*this, device));
    machine_.bus().attach(port, forwarders_.back().get());
}

void PortTally::note(bool write, uint16_t port, uint8_t value) {
    const bool status_read =
        !write && (port == machine_.ec().command_port() || port == sim::KBC_COMMAND_PORT);
    // Counted apart from the chain below: a write to the EC's command port adds to traced alone, a
    // status read to both.
    if (sim::PortBus::is_traced(port)) {
        ++counts_.traced;
    }
    if (status_read) {
        // A wait goes on for as long as the device shows its input buffer full.
        const uint8_t ibf =
            port == sim::KBC_COMMAND_PORT ? sim::KBC_STATUS_IBF : sim::EC_STATUS_IBF;
        // Only status reads change the flag; data, command and timer accesses leave it as it was.
        in_wait_ = (value & ibf) != 0;
    }
    if (port == machine_.ec().data_port()) {
        ++counts_.ec_data;
    } else if (status_read && port == machine_.ec().command_port()) {
        ++counts_.ec_status;
        counts_.ec_busy_status += in_wait_ ? 1 : 0;
    } else if (port == sim::PIT_CHANNEL0_PORT || port == sim::PIT_MODE_PORT) {
        ++(in_wait_ ? counts_.pit_in_waits : counts_.pit_elsewhere);
    }
    if (observer_) {
        observer_(port);
    }
}

} // namespace bench
