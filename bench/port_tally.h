// Counts what a run does on the simulated PC's ports, by putting a counting stand-in in front of
// each device. The bus still sees (and traces) every access as before.
#ifndef MORVI_BENCH_PORT_TALLY_H
#define MORVI_BENCH_PORT_TALLY_H

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sim/machine.h"

namespace bench {

struct PortCounts {
    uint64_t traced = 0;         // the ports of --trace: every EC pair, 0x60 and 0x64
    uint64_t ec_data = 0;        // the EC's data port
    uint64_t ec_status = 0;      // reads of the EC's command port
    uint64_t ec_busy_status = 0; // of those, the ones that showed IBF set
    uint64_t pit_in_waits = 0;   // 0x40 and 0x43 while a status read last showed IBF set
    uint64_t pit_elsewhere = 0;  // 0x40 and 0x43 otherwise (delay_ms, clock start)
};

class PortTally {
  public:
    // Attaches to machine's bus at once; both must outlive the run.
    explicit PortTally(sim::Machine &machine);
    ~PortTally();
    PortTally(const PortTally &) = delete;
    PortTally &operator=(const PortTally &) = delete;

    const PortCounts &counts() const { return counts_; }
    // Called after each counted access with its port.
    void set_observer(std::function<void(uint16_t)> observer) { observer_ = std::move(observer); }

    void note(bool write, uint16_t port, uint8_t value);

  private:
    class Forwarder;
    void wrap(uint16_t port, sim::PortDevice &device);

    sim::Machine &machine_;
    std::vector<std::unique_ptr<Forwarder>> forwarders_;
    PortCounts counts_;
    bool in_wait_ = false;
    std::function<void(uint16_t)> observer_;
};

} // namespace bench

#endif
