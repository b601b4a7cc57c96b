// The simulated 8042: its status, the commands it takes, kbc-stuck and its absence.
#include <gtest/gtest.h>

#include <vector>

#include "sim/machine.h"

namespace {

TEST(SimKbc, ReadsReadyAndRecordsEveryCommandInOrder) {
    sim::Machine machine(sim::MachineConfig{});
    sim::PortBus &bus = machine.bus();
    EXPECT_EQ(bus.read(0x64), 0x1C);
    bus.write(0x64, 0xAD);
    EXPECT_FALSE(machine.kbc().keyboard_enabled());
    EXPECT_EQ(bus.read(0x64), 0x1C);
    bus.write(0x64, 0xAE);
    bus.write(0x64, 0x20);
    EXPECT_TRUE(machine.kbc().keyboard_enabled());
    EXPECT_EQ(machine.kbc().commands(), (std::vector<uint8_t>{0xAD, 0xAE, 0x20}));
    bus.write(0x60, 0xF4);
    EXPECT_EQ(machine.kbc().commands().size(), 3u) << "port 0x60 takes data, not commands";
    EXPECT_EQ(machine.kbc().data_writes(), 1u);
}

struct StuckCase {
    uint32_t stuck_command;
    std::vector<uint8_t> taken;
    std::vector<uint8_t> statuses; // before the first write, after it, after the second
};

class SimKbcStuck : public ::testing::TestWithParam<StuckCase> {};

TEST_P(SimKbcStuck, NeverTakesItsNthCommand) {
    sim::MachineConfig config;
    config.faults = {{sim::FaultKind::KbcStuck, 0, 0, GetParam().stuck_command}};
    sim::Machine machine(config);
    sim::PortBus &bus = machine.bus();
    std::vector<uint8_t> seen;
    seen.push_back(bus.read(0x64));
    bus.write(0x64, 0xAD);
    seen.push_back(bus.read(0x64));
    bus.write(0x64, 0xAE);
    seen.push_back(bus.read(0x64));
    EXPECT_EQ(seen, GetParam().statuses);
    EXPECT_EQ(machine.kbc().commands(), GetParam().taken);
    EXPECT_EQ(machine.kbc().ignored_writes(), 2 - GetParam().taken.size());
}

INSTANTIATE_TEST_SUITE_P(Commands, SimKbcStuck,
                         ::testing::Values(StuckCase{1, {}, {0x1E, 0x1E, 0x1E}},
                                           StuckCase{2, {0xAD}, {0x1C, 0x1E, 0x1E}}));

TEST(SimKbc, AbsentReadsFFAndTakesNothing) {
    sim::MachineConfig config;
    config.no_kbc = true;
    sim::Machine machine(config);
    EXPECT_EQ(machine.bus().read(0x64), 0xFF);
    EXPECT_EQ(machine.bus().read(0x60), 0xFF);
    machine.bus().write(0x64, 0xAD);
    EXPECT_TRUE(machine.kbc().commands().empty());
}

} // namespace
