// The port bus: routing, the open bus, simulated time per access and the folded trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/machine.h"

namespace {

// Answers every read with one value and keeps what is written.
class FixedDevice : public sim::PortDevice {
  public:
    explicit FixedDevice(uint8_t value) : value_(value) {}
    uint8_t read(uint16_t) override { return value_; }
    void write(uint16_t port, uint8_t value) override { writes.push_back({port, value}); }
    std::vector<sim::PortWrite> writes;

  private:
    uint8_t value_;
};

TEST(SimPortBus, RoutesToTheAttachedDeviceAndReadsFFElsewhere) {
    sim::VirtualClock clock;
    sim::PortBus bus(clock);
    FixedDevice device(0x42);
    bus.attach(0x66, &device);
    EXPECT_EQ(bus.read(0x66), 0x42);
    EXPECT_EQ(bus.read(0x62), 0xFF);
    bus.write(0x62, 0x11);
    bus.write(0x66, 0x22);
    ASSERT_EQ(device.writes.size(), 1u);
    EXPECT_EQ(device.writes[0].port, 0x66);
    EXPECT_EQ(device.writes[0].value, 0x22);
    EXPECT_EQ(bus.access_count(), 4u);
    EXPECT_EQ(clock.now_us(), 4 * sim::PORT_ACCESS_US);
}

TEST(SimPortBus, TraceFoldsIdenticalNeighboursAndFormatsThem) {
    sim::VirtualClock clock;
    sim::PortBus bus(clock);
    FixedDevice device(0x02);
    bus.attach(0x29A, &device);
    for (int i = 0; i < 3; ++i) {
        bus.read(0x29A);
    }
    bus.write(0x299, 0x5A);
    bus.write(0x299, 0x5A);
    bus.write(0x299, 0xA5);
    bus.read(0x29A);
    EXPECT_EQ(bus.trace_text(), "R 029A 02 x3\n"
                                "W 0299 5A x2\n"
                                "W 0299 A5\n"
                                "R 029A 02\n");
    ASSERT_EQ(bus.trace().size(), 4u);
    EXPECT_EQ(bus.trace()[0].repeat, 3u);
}

TEST(SimPortBus, TracesOnlyTheEcPairsThe8042AndTheInterruptMasks) {
    sim::VirtualClock clock;
    sim::PortBus bus(clock);
    const std::vector<uint16_t> traced = {0x62,  0x66, 0x68, 0x6C, 0x299,
                                          0x29A, 0x60, 0x64, 0x21, 0xA1};
    for (uint16_t port : {0x40, 0x43, 0x61, 0x65, 0x298, 0x80, 0x20, 0xA0}) {
        bus.read(port);
        bus.write(port, 0);
    }
    EXPECT_EQ(bus.trace_text(), "");
    std::string expected;
    for (uint16_t port : traced) {
        bus.read(port);
        char line[16];
        std::snprintf(line, sizeof line, "R %04X FF\n", port);
        expected += line;
    }
    EXPECT_EQ(bus.trace_text(), expected);
}

TEST(SimPortBus, AMillionIdenticalReadsStayOneEntry) {
    sim::VirtualClock clock;
    sim::PortBus bus(clock);
    for (int i = 0; i < 1000000; ++i) {
        bus.read(0x66);
    }
    EXPECT_EQ(bus.trace_text(), "R 0066 FF x1000000\n");
}

TEST(SimPortBus, TracingCanBeSwitchedOff) {
    sim::VirtualClock clock;
    sim::PortBus bus(clock);
    bus.set_tracing(false);
    bus.read(0x66);
    EXPECT_TRUE(bus.trace().empty());
    EXPECT_EQ(bus.access_count(), 1u);
}

} // namespace
