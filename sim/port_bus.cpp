#include "sim/port_bus.h"

#include <cstdio>
#include <sstream>

#include "sim/ec_interface.h"
#include "sim/kbc_model.h"
#include "sim/pic_model.h"

namespace sim {

namespace {

constexpr size_t PORT_COUNT = 65536;

} // namespace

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
}

void PortBus::record(bool write, uint16_t port, uint8_t value) {
    ++access_count_;
    clock_.advance_us(PORT_ACCESS_US);
    if (!tracing_ || !is_traced(port)) {
        return;
    }
    if (!trace_.empty()) {
        TraceEntry &last = trace_.back();
        if (last.write == write && last.port == port && last.value == value) {
            ++last.repeat;
            return;
        }
    }
    trace_.push_back(TraceEntry{write, port, value, 1});
}

void PortBus::write_trace(std::ostream &out) const {
    char line[48];
    for (const TraceEntry &entry : trace_) {
        int length =
            std::snprintf(line, sizeof line, "%c %04X %02X", entry.write ? 'W' : 'R',
                          static_cast<unsigned>(entry.port), static_cast<unsigned>(entry.value));
        if (entry.repeat >= 2) {
            length += std::snprintf(line + length, sizeof line - length, " x%llu",
                                    static_cast<unsigned long long>(entry.repeat));
        }
        out.write(line, length);
        out.put('\n');
    }
}

std::string PortBus::trace_text() const {
    std::ostringstream out;
    write_trace(out);
    return out.str();
}

} // namespace sim
