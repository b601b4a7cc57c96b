// The interrupt controllers' masks: what the data ports read and take, which IRQs they hold
// back, and that every access to them lands in the trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sim/machine.h"

namespace {

// Checks the two interrupt masks from three sides: the values a machine starts with, what ports
// 0x21 and 0xA1 read and change, and what irq_masked concludes from them. The masks come from
// MachineConfig when the Machine is built and change afterwards through bus writes, so accessors
// and port reads must agree. The trace test relies on the order of its accesses, since the bus
// records them one after another.
TEST(SimPicModel, StartsWithTheBiosMasks) {
    sim::Machine machine{sim::MachineConfig{}};
    EXPECT_EQ(machine.pic().master_mask(), 0xB8);
    EXPECT_EQ(machine.pic().slave_mask(), 0x8F);
    EXPECT_EQ(machine.bus().read(0x21), 0xB8);
    EXPECT_EQ(machine.bus().read(0xA1), 0x8F);
}

TEST(SimPicModel, StartsWithTheConfiguredMasks) {
    sim::MachineConfig config;
    config.pic_master_mask = 0x12;
    config.pic_slave_mask = 0xE0;
    sim::Machine machine(config);
    EXPECT_EQ(machine.bus().read(0x21), 0x12);
    EXPECT_EQ(machine.bus().read(0xA1), 0xE0);
}

// Both masks are checked after each write, so a write that reached the wrong controller, or both,
// would show.
TEST(SimPicModel, AWriteSetsOnlyItsControllersMask) {
    sim::Machine machine{sim::MachineConfig{}};
    machine.bus().write(0x21, 0xBA);
    EXPECT_EQ(machine.pic().master_mask(), 0xBA);
    EXPECT_EQ(machine.pic().slave_mask(), 0x8F);
    machine.bus().write(0xA1, 0x9F);
    EXPECT_EQ(machine.pic().master_mask(), 0xBA);
    EXPECT_EQ(machine.pic().slave_mask(), 0x9F);
    EXPECT_EQ(machine.bus().read(0x21), 0xBA);
    EXPECT_EQ(machine.bus().read(0xA1), 0x9F);
}

// IRQs 0 to 7 use the master bit of the same number, and IRQs 8 to 15 use slave bit irq - 8. With
// slave 0x10, bit 4 is set: IRQ 12 is masked while IRQ 4, a master line, is not.
struct MaskedCase {
    uint8_t master;
    uint8_t slave;
    int irq;
    bool masked;
};

// GoogleTest names may not contain a minus sign, so -1 is spelled out: masks 00 and 00 with IRQ -1
// give "Masks00_00_IrqMinus1". Masks and IRQ together must stay unique, or two cases would share a
// name.
std::string irq_case_name(const MaskedCase &c) {
    char name[48];
    std::snprintf(name, sizeof name, "Masks%02X_%02X_Irq%s%d", c.master, c.slave,
                  c.irq < 0 ? "Minus" : "", c.irq < 0 ? -c.irq : c.irq);
    return name;
}

class SimPicIrqMasked : public ::testing::TestWithParam<MaskedCase> {};

TEST_P(SimPicIrqMasked, FollowsItsBit) {
    sim::MachineConfig config;
    config.pic_master_mask = GetParam().master;
    config.pic_slave_mask = GetParam().slave;
    sim::Machine machine(config);
    EXPECT_EQ(machine.pic().irq_masked(GetParam().irq), GetParam().masked);
}

// The last two cases have every mask bit clear and still expect true: a number outside 0 to 15
// counts as masked. The case with 0x01 in both masks pins IRQ 8 to slave bit 0.
INSTANTIATE_TEST_SUITE_P(
    Bits, SimPicIrqMasked,
    ::testing::Values(MaskedCase{0xB8, 0x8F, 1, false}, MaskedCase{0xB8, 0x8F, 12, false},
                      MaskedCase{0xBA, 0x8F, 1, true}, MaskedCase{0xB8, 0x9F, 12, true},
                      MaskedCase{0x02, 0x00, 1, true}, MaskedCase{0x02, 0x00, 0, false},
                      MaskedCase{0x02, 0x00, 9, false}, MaskedCase{0x00, 0x10, 12, true},
                      MaskedCase{0x00, 0x10, 4, false}, MaskedCase{0x80, 0x00, 7, true},
                      MaskedCase{0x00, 0x80, 15, true}, MaskedCase{0x01, 0x01, 8, true},
                      MaskedCase{0x00, 0x00, -1, true}, MaskedCase{0x00, 0x00, 16, true}),
    [](const auto &info) { return irq_case_name(info.param); });

// The two writes in a row to 0xA1 carry different values, so they stay separate lines instead of
// folding into one with a count.
TEST(SimPicModel, EveryMaskAccessIsTraced) {
    sim::Machine machine{sim::MachineConfig{}};
    machine.bus().read(0x21);
    machine.bus().write(0x21, 0xBA);
    machine.bus().read(0xA1);
    machine.bus().write(0xA1, 0x9F);
    machine.bus().write(0xA1, 0x8F);
    machine.bus().write(0x21, 0xB8);
    EXPECT_EQ(machine.bus().trace_text(), "R 0021 B8\n"
                                          "W 0021 BA\n"
                                          "R 00A1 8F\n"
                                          "W 00A1 9F\n"
                                          "W 00A1 8F\n"
                                          "W 0021 B8\n");
}

} // namespace
