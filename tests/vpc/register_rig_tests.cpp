// What a DOS call leaves in the registers a real-mode caller is not owed: the upper halves of
// the 32-bit registers and FS and GS.
#include <gtest/gtest.h>

#include "tests/vpc/rig_harness.h"

namespace {

using vpctest::run_program;
using vpctest::words;

// SCRAMBLE.EXE's upper halves of EAX, EBX, ECX, EDX, ESI, EDI, EBP, then FS and GS.
const std::vector<uint16_t> PUT = {0xA0A0, 0xB0B0, 0xC0C0, 0xD0D0, 0x5151,
                                   0xD1D1, 0xB1B1, 0x1111, 0x2222};
constexpr uint16_t VERSION_6_22 = 0x1606;
constexpr uint16_t LOW_SI = 0x5A5A;

std::vector<uint16_t> run_scramble(bool scramble) {
    vpc::RigSettings settings;
    settings.scramble_registers = scramble;
    const auto run = run_program("SCRAMBLE.EXE", {}, {}, true, settings);
    EXPECT_EQ(run.status, 0) << run.rig->fault_message();
    return words(run.out);
}

TEST(Registers, AreKeptWholeByDefault) {
    std::vector<uint16_t> expected = PUT;
    expected.push_back(VERSION_6_22);
    expected.push_back(LOW_SI);
    EXPECT_EQ(run_scramble(false), expected);
}

TEST(Registers, ScrambledLoseTheirUpperHalvesAndFsGsButKeepTheLowHalves) {
    const std::vector<uint16_t> w = run_scramble(true);
    ASSERT_EQ(w.size(), PUT.size() + 2);
    for (size_t i = 0; i < PUT.size(); ++i) {
        EXPECT_NE(w[i], PUT[i]) << "register " << i;
    }
    EXPECT_EQ(w[PUT.size()], VERSION_6_22);
    EXPECT_EQ(w[PUT.size() + 1], LOW_SI);
}

TEST(Registers, ScrambledTheSameWayOnEveryRun) {
    EXPECT_EQ(run_scramble(true), run_scramble(true));
}

} // namespace
