// An EC that stops answering for good once its request log shows a given request taken whole:
// from then on its status holds IBF. It sits in front of the machine's EC on both of its ports.
#ifndef MORVI_TESTS_SUPPORT_DYING_EC_H
#define MORVI_TESTS_SUPPORT_DYING_EC_H

#include "sim/ec_interface.h"
#include "sim/ec_model.h"
#include "sim/machine.h"
#include "sim/port_bus.h"

#include <cstdint>
#include <functional>
#include <utility>

namespace testsupport {

class DyingEc : public sim::PortDevice {
  public:
    // dead: true once the EC is to hold IBF, asked of its request log at every status read.
    DyingEc(sim::Machine &machine, std::function<bool(const sim::EcModel &)> dead)
        : ec_(machine.ec()), dead_(std::move(dead)) {
        machine.bus().attach(ec_.data_port(), this);
        machine.bus().attach(ec_.command_port(), this);
    }
    uint8_t read(uint16_t port) override {
        return port == ec_.command_port() && dead_(ec_) ? sim::EC_STATUS_IBF : ec_.read(port);
    }
    void write(uint16_t port, uint8_t value) override { ec_.write(port, value); }

  private:
    sim::EcModel &ec_;
    std::function<bool(const sim::EcModel &)> dead_;
};

} // namespace testsupport

#endif
