// The BIOS tick count at 0040:006C: it starts at the time of day of --date-time and goes up
// 18.2065 times a second of the rig's time, wrapping at midnight with the flag at 0040:0070, and
// a tick that comes while IRQ 0 is held back waits, the rest of them lost.
#include <gtest/gtest.h>

#include "tests/vpc/rig_harness.h"

namespace {

using vpctest::run_program;
using vpctest::words;

struct TickCase {
    const char *name;
    const char *wait; // TICKS.EXE's letter
    sim::ClockDate time;
    uint32_t before;
    uint32_t after;
    uint16_t midnight_flag;
};

void PrintTo(const TickCase &c, std::ostream *out) {
    *out << c.name;
}

// 12:00:00 is half a day of 1,573,040 ticks; 23:59:59 is 86,399 s of 86,400. A second of
// port accesses (1,000,002 of them) is 18 ticks, 1.1 s is 20.
const TickCase TICK_CASES[] = {
    {"noon", "s", {2026, 1, 1, 12, 0, 0}, 786520, 786538, 0},
    {"midnight_passes", "w", {2026, 1, 1, 23, 59, 59}, 1573021, 1, 1},
    {"just_after_midnight", "s", {2026, 1, 2, 0, 0, 0}, 0, 18, 0},
    {"irq0_masked_keeps_one_tick", "m", {2026, 1, 1, 12, 0, 0}, 786520, 786521, 0},
    {"interrupts_off_keep_one_tick", "c", {2026, 1, 1, 8, 30, 0}, 557118, 557119, 0},
};

class BiosTicks : public ::testing::TestWithParam<TickCase> {};

TEST_P(BiosTicks, FollowTheRigsTimeAsTheTimerInterruptWould) {
    const TickCase &c = GetParam();
    sim::MachineConfig config;
    config.date_time = c.time;
    const auto run = run_program("TICKS.EXE", {c.wait}, config);
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    EXPECT_EQ(words(run.out),
              (std::vector<uint16_t>{uint16_t(c.before), uint16_t(c.before >> 16),
                                     uint16_t(c.after), uint16_t(c.after >> 16), c.midnight_flag}));
}

INSTANTIATE_TEST_SUITE_P(Waits, BiosTicks, ::testing::ValuesIn(TICK_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// The count is memory only: a run that waits leaves the same trace as before.
TEST(BiosTicks, LeaveTheTraceAsItWas) {
    const auto run = run_program("TICKS.EXE", {"s"});
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    EXPECT_EQ(run.rig->machine().bus().trace_text(), "R 0021 B8 x1000001\nW 0021 B8\n");
}

} // namespace
