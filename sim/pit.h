// The simulated 8254 timer, channel 0 only, running as the BIOS leaves it: mode 3 (square
// wave), reload 0 (65,536) unless the machine says otherwise, lobyte/hibyte access, on the
// virtual clock. Only the counter-latch
// command and reads of the counter are honoured; any other write is kept so that a caller (vpc)
// can refuse a program that relies on it.
// References: Intel 8254 Programmable Interval Timer data sheet; IBM PC/AT Technical Reference.
#ifndef MORVI_SIM_PIT_H
#define MORVI_SIM_PIT_H

#include <cstdint>
#include <vector>

#include "sim/port_bus.h"
#include "sim/virtual_clock.h"

namespace sim {

constexpr uint16_t PIT_CHANNEL0_PORT = 0x40;
constexpr uint16_t PIT_MODE_PORT = 0x43;
constexpr uint8_t PIT_LATCH_CHANNEL0 = 0x00; // select channel 0, counter latch
constexpr uint64_t PIT_INPUT_HZ = 1193182;
constexpr uint32_t PIT_RELOAD = 65536; // a reload value of 0 counts 65,536, the BIOS's
constexpr uint32_t PIT_MODE3_STEP = 2; // mode 3 counts down by two per input clock

struct PortWrite {
    uint16_t port;
    uint8_t value;
};

class Pit : public PortDevice {
  public:
    Pit(const VirtualClock &clock, uint32_t reload) : clock_(clock), reload_(reload) {}
    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;
    // The count channel 0 shows now (0 stands for 65,536).
    uint16_t counter() const;
    const std::vector<PortWrite> &unsupported_writes() const { return unsupported_writes_; }

  private:
    const VirtualClock &clock_;
    uint32_t reload_;
    bool latched_ = false;
    uint16_t latched_value_ = 0;
    bool high_byte_next_ = false;
    std::vector<PortWrite> unsupported_writes_;
};

} // namespace sim

#endif
