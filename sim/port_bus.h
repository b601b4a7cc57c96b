// The simulated PC's I/O port space: devices register their ports, every access costs simulated
// time, and accesses to the ports the tool talks to are kept as a folded trace.
#ifndef MORVI_SIM_PORT_BUS_H
#define MORVI_SIM_PORT_BUS_H

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sim/virtual_clock.h"

namespace sim {

// What a port with no device behind it reads.
constexpr uint8_t OPEN_BUS_VALUE = 0xFF;

class PortDevice {
  public:
    virtual ~PortDevice() = default;
    virtual uint8_t read(uint16_t port) = 0;
    virtual void write(uint16_t port, uint8_t value) = 0;
};

struct TraceEntry {
    bool write;
    uint16_t port;
    uint8_t value;
    uint64_t repeat;  // identical consecutive accesses folded into one entry
    uint64_t time_us; // simulated time at the start of the first of them
};

// Routes each access to the device registered at the port (0xFF and a lost write where none
// is), advances the clock, and records accesses to the traced ports (the EC pairs, the 8042 at
// 0x60/0x64, the interrupt controllers' masks at 0x21/0xA1).
class PortBus {
  public:
    explicit PortBus(VirtualClock &clock);
    // A later device at the same port replaces the earlier one.
    void attach(uint16_t port, PortDevice *device);
    uint8_t read(uint16_t port);
    void write(uint16_t port, uint8_t value);
    // Every entry so far; while streaming only the one still open to folding.
    const std::vector<TraceEntry> &trace() const { return trace_; }
    // The trace file format: "R 0066 00", "W 0062 5A", " xN" for N > 1 identical lines; LF.
    // With times each line starts with its time_us and a blank: "200093 W 0064 AD".
    std::string trace_text(bool with_times = false) const;
    void write_trace(std::ostream &out, bool with_times = false) const;
    uint64_t access_count() const { return access_count_; }
    // A long run without --trace would otherwise keep millions of entries for nothing.
    void set_tracing(bool enabled) { tracing_ = enabled; }
    static bool is_traced(uint16_t port);
    // From now on each entry goes to sink in the trace file format once the next one begins,
    // so a long run does not keep its whole trace; entries kept so far go first. sink: not null.
    void stream_trace(std::unique_ptr<std::ostream> sink, bool with_times);
    bool streaming_trace() const { return sink_ != nullptr; }
    // Writes the entry still open and flushes the sink; false when a write to it failed.
    bool finish_trace();
    // Called after every write, once the device has it and the trace holds it.
    void set_after_write(std::function<void()> after) { after_write_ = std::move(after); }

  private:
    void record(bool write, uint16_t port, uint8_t value);
    VirtualClock &clock_;
    std::vector<PortDevice *> devices_; // one slot per port number
    std::vector<TraceEntry> trace_;
    uint64_t access_count_ = 0;
    bool tracing_ = true;
    std::unique_ptr<std::ostream> sink_;
    bool sink_times_ = false;
    std::function<void()> after_write_;
};

} // namespace sim

#endif
