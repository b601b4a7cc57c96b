// The simulated 8042: its status, the commands it takes, kbc-stuck and its absence, and the keys
// typed while the keyboard is disabled.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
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

// What a reader of the 8042 sees: "S" and the status for a status read, "D" and the byte for a
// data read.
std::string look(sim::PortBus &bus, const char *reads) {
    std::string seen;
    for (const char *read = reads; *read != '\0'; ++read) {
        char text[8];
        std::snprintf(text, sizeof text, "%c%02X ", *read, bus.read(*read == 'S' ? 0x64 : 0x60));
        seen += text;
    }
    return seen;
}

sim::MachineConfig typing(std::vector<uint8_t> codes) {
    sim::MachineConfig config;
    config.keys_during_flash = std::move(codes);
    return config;
}

// Held from the first 0xAD; after 0xAE the keyboard sends one byte each 900 us, counted from the
// access that took 0xAE and then from the one that read the byte before; 0x60 keeps the last
// byte.
TEST(SimKbcKeys, AreHeldWhileDisabledAndSentAByteAtATimeAfter0xAE) {
    sim::Machine machine(typing({0x1E, 0x9E, 0x1C}));
    sim::PortBus &bus = machine.bus();
    sim::VirtualClock &clock = machine.clock();
    EXPECT_EQ(look(bus, "SD"), "S1C D00 ") << "nothing is typed before the flash";
    bus.write(0x64, 0xAD);
    clock.advance_us(5000);
    EXPECT_EQ(look(bus, "SD"), "S1C D00 ");
    EXPECT_EQ(machine.kbc().keys_held(), 3u);
    bus.write(0x64, 0xAE);
    const uint64_t enabled = clock.now_us();
    clock.advance_us(sim::KBC_KEYBOARD_BYTE_US - 2);
    EXPECT_EQ(look(bus, "S"), "S1C ") << "one microsecond early";
    EXPECT_EQ(look(bus, "SSD"), "S1D S1D D1E ");
    EXPECT_EQ(clock.now_us() - enabled, sim::KBC_KEYBOARD_BYTE_US + 2);
    clock.advance_us(sim::KBC_KEYBOARD_BYTE_US - 2);
    EXPECT_FALSE(machine.kbc().output_full());
    EXPECT_EQ(look(bus, "SSD"), "S1C S1D D9E ");
    clock.advance_us(10 * sim::KBC_KEYBOARD_BYTE_US);
    EXPECT_TRUE(machine.kbc().output_full()) << "one byte at a time, however long it waits";
    EXPECT_EQ(look(bus, "DSD"), "D1C S1C D1C ");
    EXPECT_EQ(machine.kbc().keys_held(), 0u);
}

// 0xAD stops the keyboard; the byte already in the output buffer stays there. Keys are typed
// once, at the first 0xAD; what is left can be taken whole (as the BIOS does after the program).
TEST(SimKbcKeys, StopWith0xADAndAreTypedOnlyOnce) {
    sim::Machine machine(typing({0x2E, 0xAE, 0x9D}));
    sim::PortBus &bus = machine.bus();
    bus.write(0x64, 0xAD);
    bus.write(0x64, 0xAE);
    machine.clock().advance_us(sim::KBC_KEYBOARD_BYTE_US);
    bus.write(0x64, 0xAD);
    machine.clock().advance_us(10 * sim::KBC_KEYBOARD_BYTE_US);
    EXPECT_EQ(look(bus, "SDSD"), "S1D D2E S1C D2E ");
    bus.write(0x64, 0xAE);
    bus.write(0x64, 0xAD);
    bus.write(0x64, 0xAE);
    EXPECT_EQ(machine.kbc().take_remaining(), (std::vector<uint8_t>{0xAE, 0x9D}));
    machine.clock().advance_us(10 * sim::KBC_KEYBOARD_BYTE_US);
    EXPECT_EQ(look(bus, "S"), "S1C ");
}

TEST(SimKbcKeys, AreNotTypedWhen0xADIsNeverTaken) {
    sim::MachineConfig config = typing({0x1E, 0x9E});
    config.faults = {{sim::FaultKind::KbcStuck, 0, 0, 1}};
    sim::Machine machine(config);
    machine.bus().write(0x64, 0xAD);
    EXPECT_EQ(machine.kbc().keys_held(), 0u);
    EXPECT_EQ(look(machine.bus(), "SD"), "S1E D00 ");
}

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
