// The 8042's interrupt lines at the interrupt controllers: masked with a read and a write of each
// mask register, put back the same way, keeping whatever else changed meanwhile.
#include "controller/kbc_interrupts.h"

#include "driver/morvi_main.h"
#include "platform/sim/session.h"
#include "sim/machine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MaskCase {
    const char *name;
    uint8_t master; // masks found at start
    uint8_t slave;
    uint8_t master_meanwhile; // set in the masks while the lines are masked
    uint8_t slave_meanwhile;
    const char *masking;   // the trace of kbc_interrupts_mask
    const char *restoring; // the trace of kbc_interrupts_restore
    uint8_t master_after;
    uint8_t slave_after;
};

void PrintTo(const MaskCase &c, std::ostream *out) {
    *out << c.name;
}

const MaskCase MASK_CASES[] = {
    {"BiosMasks", 0xB8, 0x8F, 0x00, 0x00, "R 0021 B8\nW 0021 BA\nR 00A1 8F\nW 00A1 9F\n",
     "R 0021 BA\nW 0021 B8\nR 00A1 9F\nW 00A1 8F\n", 0xB8, 0x8F},
    {"AllOpen", 0x00, 0x00, 0x00, 0x00, "R 0021 00\nW 0021 02\nR 00A1 00\nW 00A1 10\n",
     "R 0021 02\nW 0021 00\nR 00A1 10\nW 00A1 00\n", 0x00, 0x00},
    // Lines that were masked before stay masked.
    {"AlreadyMasked", 0xFF, 0xFF, 0x00, 0x00, "R 0021 FF\nW 0021 FF\nR 00A1 FF\nW 00A1 FF\n",
     "R 0021 FF\nW 0021 FF\nR 00A1 FF\nW 00A1 FF\n", 0xFF, 0xFF},
    {"OnlyIrq1Masked", 0x02, 0x00, 0x00, 0x00, "R 0021 02\nW 0021 02\nR 00A1 00\nW 00A1 10\n",
     "R 0021 02\nW 0021 02\nR 00A1 10\nW 00A1 00\n", 0x02, 0x00},
    // A driver masked IRQ 0 and IRQ 15 while the flash ran: they stay masked.
    {"OthersChangedMeanwhile", 0x00, 0x00, 0x01, 0x80,
     "R 0021 00\nW 0021 02\nR 00A1 00\nW 00A1 10\n", "R 0021 03\nW 0021 01\nR 00A1 90\nW 00A1 80\n",
     0x01, 0x80},
};

class KbcInterrupts : public ::testing::TestWithParam<MaskCase> {};

TEST_P(KbcInterrupts, AreMaskedAndPutBackExactlyAsTheyWere) {
    const MaskCase &c = GetParam();
    sim::MachineConfig config;
    config.pic_master_mask = c.master;
    config.pic_slave_mask = c.slave;
    sim::Machine machine(config);
    sim::Session session(machine, false);
    reset_program_state();

    kbc_interrupts_mask();
    EXPECT_EQ(machine.bus().trace_text(), c.masking);
    EXPECT_EQ(machine.pic().master_mask() & 0x02, 0x02);
    EXPECT_EQ(machine.pic().slave_mask() & 0x10, 0x10);

    machine.pic().write(0x21, machine.pic().master_mask() | c.master_meanwhile);
    machine.pic().write(0xA1, machine.pic().slave_mask() | c.slave_meanwhile);
    const std::string masking = machine.bus().trace_text();
    kbc_interrupts_restore();
    EXPECT_EQ(machine.bus().trace_text().substr(masking.size()), c.restoring);
    EXPECT_EQ(machine.pic().master_mask(), c.master_after);
    EXPECT_EQ(machine.pic().slave_mask(), c.slave_after);
}

INSTANTIATE_TEST_SUITE_P(Masks, KbcInterrupts, ::testing::ValuesIn(MASK_CASES),
                         [](const ::testing::TestParamInfo<MaskCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
