// The BIOS, the ports and the rig's refusals: what a program sees of the machine, and that
// anything the rig does not model stops the run with a message instead of passing.
#include <gtest/gtest.h>

#include "tests/vpc/rig_harness.h"

namespace {

using vpctest::run_program;
using vpctest::words;

// The mode is the BIOS number the program must read back. In these cases it follows the columns
// alone: 80 columns give 3 with 25 or with 50 rows, 40 columns give 1.
struct ModeCase {
    const char *name;
    int columns;
    int rows;
    uint16_t mode;
};

const ModeCase MODE_CASES[] = {
    {"colour_80x25", 80, 25, 3},
    {"colour_80x50", 80, 50, 3},
    {"colour_40x25", 40, 25, 1},
};

// gtest finds this through the namespace of its argument, so it must stay in the same one. Without
// it a failing case would be shown as the struct's raw bytes, pointers included.
void PrintTo(const ModeCase &c, std::ostream *out) {
    *out << c.name;
}

class Video : public ::testing::TestWithParam<ModeCase> {};

TEST_P(Video, BiosReportsTheModeAndDrawsOnTheScreen) {
    const ModeCase &c = GetParam();
    sim::MachineConfig config;
    config.screen_columns = c.columns;
    config.screen_rows = c.rows;
    const auto run = run_program("VIDEO.EXE", {}, config);
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    // The whole vector is compared, so a missing or extra word fails as well. For colour_80x50 the
    // first word is 80 << 8 | 3 = 5003h and the row entry is 50 - 1 = 49, the number of the last
    // row counted from 0.
    const std::vector<uint16_t> expected = {
        uint16_t(c.columns << 8 | c.mode),
        0, // AH=0Fh: columns, mode, page 0
        c.mode,
        uint16_t(c.columns),
        uint16_t(c.rows - 1),
        0x3D4,
        0x050A,
        0x0607,
        0x050A, // cursor from AH=03h and in the BIOS data area
        0x1E42, // "B" in 1Eh under the cursor
    };
    EXPECT_EQ(words(run.out), expected);
    const sim::TextScreen &screen = run.rig->machine().screen();
    // Row 2 of "X" scrolled up to row 1; row 3 blank in 70h.
    EXPECT_EQ(screen.character_at(1, 1), 'X');
    EXPECT_EQ(screen.character_at(c.columns, 1), 'X');
    EXPECT_EQ(screen.character_at(1, 2), ' ');
    EXPECT_EQ(screen.attribute_at(1, 3), 0x70);
    // The screen object counts from 1 and the BIOS from 0: the cursor word 050Ah above, row 5 and
    // column 10, is column 11 of row 6 here.
    EXPECT_EQ(screen.character_at(11, 6), 'A');
    EXPECT_EQ(screen.character_at(12, 6), 'B');
    EXPECT_EQ(screen.attribute_at(14, 6), 0x1E);
    EXPECT_EQ(screen.character_at(15, 6), ' ');
    EXPECT_EQ(screen.cursor_column(), 12);
    EXPECT_EQ(screen.cursor_row(), 6);
}

INSTANTIATE_TEST_SUITE_P(Modes, Video, ::testing::ValuesIn(MODE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Ports, ReachTheSimulatedDevicesAndTheTraceOnTheirBus) {
    const auto run = run_program("PORTS.EXE", {});
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    const std::vector<uint16_t> w = words(run.out);
    // The entries are indexed below, so an output of another length has to end the test here.
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0], 0x00); // the idle EC: neither OBF nor IBF
    EXPECT_EQ(w[2], 0x1C); // the 8042's status
    // Two accesses of 1 µs before the latch; mode 3 counts down by two per input clock.
    EXPECT_EQ(w[1], 65536u - 2 * ((2 * 1193182ull) / 1000000));
    EXPECT_EQ(run.rig->machine().bus().trace_text(), "R 0066 00\nW 0062 5A\nR 0064 1C\n");
    // The trace shows three of the six accesses counted; the timer's latch and reads leave no line
    // in it.
    EXPECT_EQ(run.rig->port_counts().accesses, 6u);
    EXPECT_EQ(run.rig->port_counts().data_bytes, 1u);
}

// The letter is the program's argument and picks what it does wrong. The message is given only as
// far as the case needs it, which leaves out addresses that depend on where the code lies.
struct RefusalCase {
    const char *name;
    const char *letter;
    const char *message_start;
};

const RefusalCase REFUSAL_CASES[] = {
    {"unknown_interrupt", "i", "INT 14h (or CPU exception 14) is not modelled"},
    {"unknown_dos_function", "d", "INT 21h AH=39h is not modelled"},
    {"unknown_break_subfunction", "g", "INT 21h AH=33h AL=00h is not modelled"},
    {"unknown_multiplex_function", "x", "INT 2Fh AX=4300h is not modelled"},
    {"unknown_video_function", "v", "INT 10h AH=00h is not modelled"},
    {"vector_table_read", "t", "read of 2 bytes at 00084h, outside the program's memory"},
    {"bios_data_write", "b",
     "write of 1 bytes at 00450h, outside the program's memory (at 0714:006A)"},
    {"write_before_keyboard_head", "q", "write of 1 bytes at 00419h, outside the program's memory"},
    {"keyboard_buffer_write", "e", "write of 2 bytes at 0041Eh, outside the program's memory"},
    {"write_past_the_screen", "s", "write of 1 bytes at B8FA0h, outside the program's memory"},
    {"write_to_freed_memory", "f", "write of 1 bytes at "},
    {"unknown_port", "p", "IN at port 61h, which the rig does not model"},
    {"word_port_access", "w", "IN of 2 bytes at port 66h is not modelled"},
    {"timer_reprogrammed", "m", "OUT 34h to the 8254 at port 43h"},
    {"halt", "h", "the CPU stopped at "},
    {"invalid_instruction", "u", "the CPU stopped at "},
    {"spin_without_io", "l", "the program ran 1000000 instructions without any I/O"},
    {"vector_not_put_back", "k", "the program ended with INT 23h still at "},
    {"chain_to_dos_handler", "c", "code runs at "},
    {"keyboard_read", "r", "INT 21h AH=3Fh from standard handle 0 is not modelled"},
    {"divide_error", "z", "INT 00h (or CPU exception 00) is not modelled"},
};

void PrintTo(const RefusalCase &c, std::ostream *out) {
    *out << c.name;
}

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, StopsTheRunWithAMessage) {
    const RefusalCase &c = GetParam();
    vpc::RigSettings settings;
    // The same number stands in the message expected for spin_without_io; change both together.
    settings.quiet_instruction_budget = 1000000;
    const auto run = run_program("MISBEHAVE.EXE", {c.letter}, {}, true, settings);
    EXPECT_EQ(run.status, vpc::EXIT_RIG_FAULT);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(run.rig->fault_message().rfind(c.message_start, 0), 0u) << run.rig->fault_message();
}

INSTANTIATE_TEST_SUITE_P(Cases, Refusal, ::testing::ValuesIn(REFUSAL_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// The control for the cases above: with a letter that picks nothing, the program's own status 9
// comes through and no fault is recorded.
TEST(Refusal, AnUnknownLetterEndsNormally) {
    const auto run = run_program("MISBEHAVE.EXE", {"?"});
    EXPECT_EQ(run.status, 9);
    EXPECT_EQ(run.rig->fault_message(), "");
}

TEST(Budget, StopsAProgramThatRunsPastIt) {
    vpc::RigSettings settings;
    // The same endless loop as spin_without_io, but here the limit on all instructions is reached
    // first, so the message is a different one.
    settings.instruction_budget = 500;
    const auto run = run_program("MISBEHAVE.EXE", {"l"}, {}, true, settings);
    EXPECT_EQ(run.rig->fault_message().rfind("the program ran past its budget of 500", 0), 0u)
        << run.rig->fault_message();
    // Leaves 100 instructions of slack, as the stop need not fall exactly on the 500th.
    EXPECT_LE(run.rig->instructions(), 600u);
}

} // namespace
