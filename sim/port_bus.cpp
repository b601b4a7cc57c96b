#include "sim/port_bus.h"

#include <cstdio>
#include <sstream>

#include "sim/ec_interface.h"
#include "sim/kbc_model.h"
#include "sim/pic_model.h"

namespace sim {

namespace {

constexpr size_t PORT_COUNT = 65536;

void write_entry(std::ostream &out, const TraceEntry &entry, bool with_times) {
    // The longest line fits: 21 characters of time, 9 of access, 22 of repeat count and the line
    // feed make 53.
    char line[64];
    int length = 0;
    if (with_times) {
        length = std::snprintf(line, sizeof line, "%llu ",
                               static_cast<unsigned long long>(entry.time_us));
    }
    length +=
        std::snprintf(line + length, sizeof line - length, "%c %04X %02X", entry.write ? 'W' : 'R',
                      static_cast<unsigned>(entry.port), static_cast<unsigned>(entry.value));
    if (entry.repeat >= 2) {
        length += std::snprintf(line + length, sizeof line - length, " x%llu",
                                static_cast<unsigned long long>(entry.repeat));
    }
    line[length++] = '\n';
    out.write(line, length);
}

} // namespace

// One slot for every 16-bit number, so a port indexes devices_ without a range check. The pointers
// are not owned: a device must outlive its use here.
PortBus::PortBus(VirtualClock &clock) : clock_(clock), devices_(PORT_COUNT, nullptr) {}

void PortBus::attach(uint16_t port, PortDevice *device) {
    devices_[port] = device;
}

bool PortBus::is_traced(uint16_t port) {
    for (const EcPortPair &pair : EC_PORT_PAIRS) {
        if (port == pair.data_port || port == pair.command_port) {
            return true;
        }
    }
    return port == KBC_DATA_PORT || port == KBC_COMMAND_PORT || port == PIC_MASTER_DATA_PORT ||
           port == PIC_SLAVE_DATA_PORT;
}

uint8_t PortBus::read(uint16_t port) {
    PortDevice *device = devices_[port];
    // The device answers before record advances the clock, so one that reads the same clock sees
    // the time at which the access starts.
    const uint8_t value = device != nullptr ? device->read(port) : OPEN_BUS_VALUE;
    record(false, port, value);
    return value;
}

void PortBus::write(uint16_t port, uint8_t value) {
    PortDevice *device = devices_[port];
    if (device != nullptr) {
        device->write(port, value);
    }
    record(true, port, value);
    if (after_write_) {
        after_write_();
    }
}

void PortBus::record(bool write, uint16_t port, uint8_t value) {
    ++access_count_;
    const uint64_t time_us = clock_.now_us();
    // Charged before the tracing test, so simulated timing is the same with or without a trace.
    clock_.advance_us(PORT_ACCESS_US);
    if (!tracing_ || !is_traced(port)) {
        return;
    }
    if (!trace_.empty()) {
        TraceEntry &last = trace_.back();
        // Accesses to untraced ports have returned above, so they do not break a run: two equal
        // reads of 0x64 with a read of 0x40 between them still fold into "x2".
        if (last.write == write && last.port == port && last.value == value) {
            ++last.repeat;
            return;
        }
    }
    if (sink_ != nullptr && !trace_.empty()) {
        write_entry(*sink_, trace_.back(), sink_times_);
        trace_.clear();
    }
    trace_.push_back(TraceEntry{write, port, value, 1, time_us});
}

void PortBus::write_trace(std::ostream &out, bool with_times) const {
    for (const TraceEntry &entry : trace_) {
        write_entry(out, entry, with_times);
    }
}

std::string PortBus::trace_text(bool with_times) const {
    std::ostringstream out;
    write_trace(out, with_times);
    return out.str();
}

void PortBus::stream_trace(std::unique_ptr<std::ostream> sink, bool with_times) {
    sink_ = std::move(sink);
    sink_times_ = with_times;
    if (trace_.size() > 1) {
        // All but the last, which a next access may still fold into.
        for (size_t i = 0; i + 1 < trace_.size(); ++i) {
            write_entry(*sink_, trace_[i], sink_times_);
        }
        trace_.erase(trace_.begin(), trace_.end() - 1);
    }
}

bool PortBus::finish_trace() {
    if (sink_ == nullptr) {
        return true;
    }
    // Clearing afterwards keeps a second call from writing the same entry twice.
    write_trace(*sink_, sink_times_);
    trace_.clear();
    sink_->flush();
    // A stream's error state stays set, so a write that failed earlier in record shows up here
    // too.
    return static_cast<bool>(*sink_);
}

} // namespace sim
