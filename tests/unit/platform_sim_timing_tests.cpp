// Ports, delay and clock of the simulated PC as the platform operations serve them.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/sim/session.h"

namespace {

// The tests call the platform's free functions and check their effect on a simulated machine.
// Those functions take no machine argument, so a Session on the machine must exist before the
// first call and stay alive during the test. Simulated time is counted in microseconds and moves
// with port accesses, delays and clock reads.
sim::MachineConfig config() {
    sim::MachineConfig config;
    config.flash_size = 65536;
    return config;
}

TEST(PlatformSimPorts, EachCallIsOneAccessOnTheBus) {
    sim::Machine machine(config());
    sim::Session session(machine, false);
    EXPECT_EQ(port_read_byte(0x66), 0x00);
    EXPECT_EQ(port_read_byte(0x6C), 0xFF);
    port_write_byte(0x64, 0xAD);
    EXPECT_EQ(machine.bus().trace_text(), "R 0066 00\nR 006C FF\nW 0064 AD\n");
    EXPECT_EQ(machine.kbc().commands(), std::vector<uint8_t>{0xAD});
    // Three accesses at one microsecond each.
    EXPECT_EQ(machine.clock().now_us(), 3u);
}

TEST(PlatformSimTiming, DelayAdvancesByExactlyItsCount) {
    sim::Machine machine(config());
    sim::Session session(machine, false);
    for (uint16_t count : {0, 1, 200, 100, 65535}) {
        const uint64_t before = machine.clock().now_us();
        delay_ms(count);
        // The clock keeps running across the loop, so the difference is checked: 0 adds nothing,
        // 65535 adds 65,535,000.
        EXPECT_EQ(machine.clock().now_us() - before, count * 1000u) << count;
    }
}

TEST(PlatformSimTiming, ClockReadCostsThreeMicroseconds) {
    sim::Machine machine(config());
    sim::Session session(machine, false);
    machine.clock().advance_us(1996);
    // The read's own cost counts before rounding down: 1996 + 3 = 1999 gives 1, and the next read
    // at 2002 gives 2.
    EXPECT_EQ(clock_ms(), 1u);
    EXPECT_EQ(machine.clock().now_us(), 1999u);
    EXPECT_EQ(clock_ms(), 2u);
    EXPECT_TRUE(machine.bus().trace().empty()) << "the clock is not a traced port";
}

TEST(PlatformSimTiming, ClockWrapsAt32Bits) {
    sim::Machine machine(config());
    sim::Session session(machine, false);
    // The read adds the missing 3, reaching exactly 2^32 milliseconds, which wraps to 0; 9997 + 3
    // more give 10.
    machine.clock().advance_us(4294967296000ull - 3);
    EXPECT_EQ(clock_ms(), 0u);
    machine.clock().advance_us(9997);
    EXPECT_EQ(clock_ms(), 10u);
}

} // namespace
