// Simulated time. Every device reads it; only the bus and the platform's clock and delay move it.
#ifndef MORVI_SIM_VIRTUAL_CLOCK_H
#define MORVI_SIM_VIRTUAL_CLOCK_H

#include <cstdint>

namespace sim {

// Microseconds of simulated time. Every port access costs PORT_ACCESS_US; a read of the
// platform clock costs CLOCK_READ_US (a latched PIT read: three port accesses).
constexpr uint64_t PORT_ACCESS_US = 1;
constexpr uint64_t CLOCK_READ_US = 3;
constexpr uint64_t US_PER_MS = 1000;

class VirtualClock {
  public:
    uint64_t now_us() const { return now_us_; }
    void advance_us(uint64_t us) { now_us_ += us; }

  private:
    uint64_t now_us_ = 0;
};

} // namespace sim

#endif
