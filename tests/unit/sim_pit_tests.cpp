// The simulated 8254 channel 0 in mode 3: latched reads over virtual time.
#include <gtest/gtest.h>

#include <vector>

#include "sim/machine.h"

namespace {

// A latched read as the DOS build makes it: latch command, low byte, high byte.
uint16_t latched_read(sim::PortBus &bus) {
    bus.write(0x43, 0x00);
    const uint8_t low = bus.read(0x40);
    const uint8_t high = bus.read(0x40);
    return static_cast<uint16_t>(high << 8 | low);
}

struct CounterCase {
    uint64_t at_us;    // virtual time of the latch command
    uint16_t expected; // 65,536 - 2 * (clocks mod 32,768), as 16 bits
};

class SimPitCounter : public ::testing::TestWithParam<CounterCase> {};

TEST_P(SimPitCounter, LatchedValueFollowsTheClock) {
    sim::Machine machine(sim::MachineConfig{});
    machine.clock().advance_us(GetParam().at_us);
    EXPECT_EQ(latched_read(machine.bus()), GetParam().expected);
    EXPECT_TRUE(machine.pit().unsupported_writes().empty());
}

// 1 µs is 1.193182 input clocks; half a period is 32,768 clocks (27,462.6 µs).
INSTANTIATE_TEST_SUITE_P(Times, SimPitCounter,
                         ::testing::Values(CounterCase{0, 0x0000}, CounterCase{1, 0xFFFE},
                                           CounterCase{1000, 0xF6AE}, CounterCase{27462, 0x0002},
                                           CounterCase{27463, 0x0000}, CounterCase{27464, 0xFFFE},
                                           CounterCase{54926, 0x0000}));

// A program that speeds up the timer leaves a smaller reload: 4,096 halves in 2,048 clocks
// (1,716.4 µs), and the count never goes above the reload.
TEST(SimPit, AFasterTimerCountsDownFromItsReload) {
    sim::MachineConfig config;
    config.pit_reload = 4096;
    const CounterCase cases[] = {{0, 0x1000},    {1, 0x0FFE},    {1000, 0x06AE},
                                 {1716, 0x0002}, {1717, 0x1000}, {1718, 0x0FFE}};
    for (const CounterCase &c : cases) {
        sim::Machine machine(config);
        machine.clock().advance_us(c.at_us);
        EXPECT_EQ(latched_read(machine.bus()), c.expected) << c.at_us << " us";
    }
}

TEST(SimPit, LatchHoldsItsValueWhileTimeGoesOn) {
    sim::Machine machine(sim::MachineConfig{});
    machine.clock().advance_us(1000);
    machine.bus().write(0x43, 0x00);
    machine.clock().advance_us(5000);
    machine.bus().write(0x43, 0x00); // a second latch before the read is ignored
    const uint8_t low = machine.bus().read(0x40);
    const uint8_t high = machine.bus().read(0x40);
    EXPECT_EQ(high << 8 | low, 0xF6AE);
    EXPECT_NE(latched_read(machine.bus()), 0xF6AE) << "the next latch takes a new value";
}

TEST(SimPit, CountsDownInEvenStepsAndPassesZeroTwicePerPeriod) {
    sim::Machine machine(sim::MachineConfig{});
    // Two periods of 65,536 clocks are 109,851 µs; a latched read takes 3 µs.
    uint32_t previous = UINT32_MAX;
    int reloads = 0;
    while (machine.clock().now_us() < 110000) {
        const uint16_t read = latched_read(machine.bus());
        const uint32_t now = read == 0 ? sim::PIT_RELOAD : read;
        ASSERT_EQ(now % 2, 0u);
        if (now >= previous) {
            ++reloads;
        }
        previous = now;
    }
    EXPECT_EQ(reloads, 4);
}

TEST(SimPit, RecordsEveryOtherWrite) {
    sim::Machine machine(sim::MachineConfig{});
    machine.bus().write(0x43, 0x36);
    machine.bus().write(0x40, 0x00);
    const auto &writes = machine.pit().unsupported_writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].port, 0x43);
    EXPECT_EQ(writes[0].value, 0x36);
    EXPECT_EQ(writes[1].port, 0x40);
}

} // namespace
