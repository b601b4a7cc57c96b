// An AT BIOS's keyboard handler against the tool's 0xAD/0xAE: IRQ 1 comes once the 8042 takes
// the tool's 0xAD and runs the handler (0xAD, read 60h, 0xAE) as soon as it is unmasked and
// interrupts are on.
#include <gtest/gtest.h>

#include "tests/vpc/rig_harness.h"

namespace {

using vpctest::run_program;

// Checks where the BIOS keyboard handler's port accesses fall among those of IRQ.EXE, by comparing
// the whole bus trace as text. PLAIN is the program's own sequence; HANDLER is spliced into it at
// the point where the interrupt should be delivered. An access that is extra, lost or out of order
// therefore fails the test.
const char PLAIN[] = "W 0064 AD\nR 0064 1C x2\nW 0064 AE\nR 0064 1C x2\n";
const char HANDLER[] = "W 0064 AD\nR 0060 00\nW 0064 AE\n";

struct IrqCase {
    const char *name;
    const char *mode; // IRQ.EXE's letter
    bool at_bios;
    // Bit 1 masks IRQ 1: it is clear in 0xB8 and set in 0xBA.
    uint8_t master_mask;
    bool kbc_stuck; // the 8042 never takes 0xAD
    std::string trace;
};

// Delivered at once, the handler splits the pair of status reads, so "x2" becomes one read on each
// side. When held back by the mask or by disabled interrupts, the request stays pending and the
// handler runs once, after the program's 0xAE. A stuck 8042 keeps status bit 1 set (1E instead of
// 1C) and raises no interrupt.
const IrqCase IRQ_CASES[] = {
    {"not_an_at_bios", "n", false, 0xB8, false, PLAIN},
    {"unmasked_runs_between_0xad_and_0xae", "n", true, 0xB8, false,
     std::string("W 0064 AD\nR 0064 1C\n") + HANDLER + "R 0064 1C\nW 0064 AE\nR 0064 1C x2\n"},
    {"masked_runs_after_0xae", "m", true, 0xB8, false,
     std::string("R 0021 B8\nW 0021 BA\nW 0064 AD\nR 0064 1C x2\nW 0064 AE\nW 0021 B8\n") +
         HANDLER + "R 0064 1C x2\n"},
    {"interrupts_off_runs_after_0xae", "c", true, 0xB8, false,
     std::string("W 0064 AD\nR 0064 1C x2\nW 0064 AE\n") + HANDLER + "R 0064 1C x2\n"},
    {"masked_by_the_bios_never_runs", "n", true, 0xBA, false, PLAIN},
    {"0xad_not_taken_raises_nothing", "n", true, 0xB8, true,
     "W 0064 AD\nR 0064 1E x2\nW 0064 AE\nR 0064 1E x2\n"},
};

void PrintTo(const IrqCase &c, std::ostream *out) {
    *out << c.name;
}

class KeyboardInterrupt : public ::testing::TestWithParam<IrqCase> {};

TEST_P(KeyboardInterrupt, RunsTheHandlerWhenItCanBeDelivered) {
    const IrqCase &c = GetParam();
    sim::MachineConfig config;
    config.pic_master_mask = c.master_mask;
    if (c.kbc_stuck) {
        config.faults.push_back({sim::FaultKind::KbcStuck, 0, 0, 1});
    }
    vpc::RigSettings settings;
    settings.at_keyboard_bios = c.at_bios;
    const auto run = run_program("IRQ.EXE", {c.mode}, config, true, settings);
    EXPECT_EQ(run.status, 0) << run.rig->fault_message();
    EXPECT_EQ(run.rig->machine().bus().trace_text(), c.trace);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyboardInterrupt, ::testing::ValuesIn(IRQ_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// In mode e the program writes to port 20h itself. The rig stops it even with the BIOS handler
// enabled, and that handler's own run leaves no port 20h access in the traces above.
TEST(KeyboardInterrupt, EndOfInterruptIsTheBiosHandlersOnly) {
    vpc::RigSettings settings;
    settings.at_keyboard_bios = true;
    const auto run = run_program("IRQ.EXE", {"e"}, {}, true, settings);
    EXPECT_EQ(run.status, vpc::EXIT_RIG_FAULT);
    EXPECT_EQ(run.rig->fault_message(), "OUT at port 20h, which the rig does not model");
}

} // namespace
