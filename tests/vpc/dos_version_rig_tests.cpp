// What a program finds out about its system: the DOS version (reported and true), whether
// Windows runs, and the BIOS keyboard buffer it may empty.
#include <gtest/gtest.h>

#include "tests/vpc/rig_harness.h"

namespace {

using vpctest::run_program;
using vpctest::words;

// Runs VERSION.EXE under different system settings and compares the words it writes. Words 0 to 6
// are registers after the two version calls, word 7 is the Windows check, and words 8 to 13
// describe the keyboard buffer. The table test checks the first eight for each system, and the
// last test checks the other six under default settings, so a change to the program's output order
// affects both.
struct SystemCase {
    const char *name;
    uint8_t dos_major;
    uint8_t dos_minor;
    bool windows;
    // Overrides the version set above: 6.22 and 3.30 both give a reported 5.00 and a true 5.50
    // (0x3205, minor 32h = 50 in the high byte).
    bool nt_dos_box;
    std::vector<uint16_t> version; // AX BX CX DX after AH=30h, AX BX DX after AX=3306h
    uint16_t multiplex;            // AX after INT 2Fh AX=1600h
};

// Versions have the major number in the low byte, so 6.22 is 0x1606. Before DOS 5, AX=3306h is
// unknown: AL comes back as FFh, while BX and DX keep the 0x1111 and 0x3333 they held before the
// call. An unchanged 0x1600 means no enhanced-mode Windows; 0x0A03 is Windows 3.10.
const SystemCase SYSTEM_CASES[] = {
    {"dos_6_22", 6, 22, false, false, {0x1606, 0, 0, 0x3333, 0x3306, 0x1606, 0}, 0x1600},
    {"dos_5_00", 5, 0, false, false, {0x0005, 0, 0, 0x3333, 0x3306, 0x0005, 0}, 0x1600},
    {"dos_4_01", 4, 1, false, false, {0x0104, 0, 0, 0x3333, 0x33FF, 0x1111, 0x3333}, 0x1600},
    {"dos_3_10", 3, 10, false, false, {0x0A03, 0, 0, 0x3333, 0x33FF, 0x1111, 0x3333}, 0x1600},
    {"windows_enhanced", 6, 22, true, false, {0x1606, 0, 0, 0x3333, 0x3306, 0x1606, 0}, 0x0A03},
    {"nt_dos_box", 6, 22, false, true, {0x0005, 0, 0, 0x3333, 0x3306, 0x3205, 0}, 0x1600},
    {"nt_dos_box_over_dos_3",
     3,
     30,
     false,
     true,
     {0x0005, 0, 0, 0x3333, 0x3306, 0x3205, 0},
     0x1600},
};

void PrintTo(const SystemCase &c, std::ostream *out) {
    *out << c.name;
}

class System : public ::testing::TestWithParam<SystemCase> {};

TEST_P(System, DosAndWindowsReportWhatTheSettingsSay) {
    const SystemCase &c = GetParam();
    vpc::RigSettings settings;
    settings.dos_major = c.dos_major;
    settings.dos_minor = c.dos_minor;
    settings.windows = c.windows;
    settings.nt_dos_box = c.nt_dos_box;
    const auto run = run_program("VERSION.EXE", {}, {}, true, settings);
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    std::vector<uint16_t> expected = c.version;
    expected.push_back(c.multiplex);
    const std::vector<uint16_t> w = words(run.out);
    // The program writes more words than this test compares. The check keeps the range below
    // inside the vector.
    ASSERT_GE(w.size(), expected.size());
    EXPECT_EQ(std::vector<uint16_t>(w.begin(), w.begin() + long(expected.size())), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, System, ::testing::ValuesIn(SYSTEM_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// The buffer runs from 0x1E to 0x3E, room for 16 two-byte keys. Equal head and tail mean empty,
// both at the start and after the program has set the two to 0x2A.
TEST(KeyboardBuffer, StartsEmptyAndTakesTheProgramsHeadAndTail) {
    const auto run = run_program("VERSION.EXE", {});
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    const std::vector<uint16_t> w = words(run.out);
    ASSERT_EQ(w.size(), 14u);
    const std::vector<uint16_t> expected = {0x1E, 0x1E, 0x1E, 0x3E, 0x2A, 0x2A};
    EXPECT_EQ(std::vector<uint16_t>(w.begin() + 8, w.end()), expected);
}

} // namespace
