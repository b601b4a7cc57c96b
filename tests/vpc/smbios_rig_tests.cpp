// The rig's SMBIOS: the entry point in its BIOS segment, the table above 1 MiB reached only
// through its INT 15h AH=87h, and the move tables and lengths that stop the rig; MORVI.EXE reads
// it there for /I and nowhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/smbios_model.h"
#include "tests/vpc/rig_harness.h"
#ifdef MORVI_EXE_FILE
#include "tests/vpc/morvi_exe_rig.h"
#endif

namespace {

using vpctest::run_program;
using vpctest::words;

// Tests below spell these strings out again: the serial is searched for in guest memory and the
// whole set stands in NAMED. Their lengths also set the table's length, on which the cases near 4
// GiB in PLACE_CASES depend, so a change here has to be carried there.
sim::MachineConfig with_smbios() {
    sim::MachineConfig config;
    config.smbios = sim::SmbiosStrings{true, "LENOVO", "20XW00ABUS", "PF12345A"};
    return config;
}

TEST(SmbiosRig, AMoveCopiesTheTableFromAbove1MiB) {
    const sim::MachineConfig config = with_smbios();
    const auto run = run_program("BLOCKMOVE.EXE", {"g"}, config);
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    // Two status words, carry and AX, come before the 64 bytes moved. The size is asserted because
    // the iterators below start 4 bytes in.
    ASSERT_EQ(run.out.size(), 4u + 64u);
    EXPECT_EQ(words(run.out.substr(0, 4)), (std::vector<uint16_t>{0, 0})); // carry clear, AH=0
    const std::vector<uint8_t> &table = run.rig->machine().smbios().table();
    // Guards the begin() + 64 below, which would run past the end of a shorter table.
    ASSERT_GE(table.size(), 64u);
    EXPECT_EQ(std::vector<uint8_t>(run.out.begin() + 4, run.out.end()),
              std::vector<uint8_t>(table.begin(), table.begin() + 64));
    // Nowhere in the first MiB: no real-mode address reaches the table.
    std::vector<uint8_t> memory(vpc::MEMORY_SIZE);
    // Read after the program has run, so its own memory is searched too. The 64 bytes it moved may
    // still lie there, so the serial has to come later in the table than those for the search to
    // find nothing.
    run.rig->guest().read(0, memory.data(), memory.size());
    const std::string serial = "PF12345A";
    EXPECT_EQ(std::search(memory.begin(), memory.end(), serial.begin(), serial.end()),
              memory.end());
}

TEST(SmbiosRig, TheEntryPointLiesInTheBiosSegment) {
    const auto run = run_program("BLOCKMOVE.EXE", {"f"}, with_smbios());
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    EXPECT_EQ(run.out, std::string("_SM_", 4));
    // The same letter on a machine without SMBIOS strings: the four bytes must be zero, which
    // shows that the anchor above comes from the configuration and is not a fixed part of the BIOS
    // segment.
    const auto none = run_program("BLOCKMOVE.EXE", {"f"});
    ASSERT_EQ(none.status, 0) << none.rig->fault_message();
    EXPECT_EQ(none.out, std::string(4, '\0'));
}

// One choice of entry points and what each of the two places must then hold. An absent entry point
// is expected as four zero bytes, built by count because a literal of NULs would end at its first
// one.
struct EntryCase {
    const char *name;
    sim::SmbiosEntry entry;
    std::string at_32; // the first four bytes at FE470h and FE490h
    std::string at_64;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EntryCase; without it a failing case is printed as raw bytes.
void PrintTo(const EntryCase &c, std::ostream *out) {
    *out << c.name;
}

const EntryCase ENTRY_CASES[] = {
    {"only_32", sim::SmbiosEntry::Anchor32, "_SM_", std::string(4, '\0')},
    {"only_64", sim::SmbiosEntry::Anchor64, std::string(4, '\0'), "_SM3"},
    {"both", sim::SmbiosEntry::Both, "_SM_", "_SM3"},
};

class SmbiosRigEntry : public ::testing::TestWithParam<EntryCase> {};

// BLOCKMOVE.EXE shows one place per run, letter f for FE470h and e for FE490h, so each case takes
// two runs on the same configuration. Checking both also proves that the entry point not asked for
// is absent.
TEST_P(SmbiosRigEntry, TheBiosSegmentHoldsTheEntryPointsAskedFor) {
    sim::MachineConfig config = with_smbios();
    config.smbios_entry = GetParam().entry;
    const auto at_32 = run_program("BLOCKMOVE.EXE", {"f"}, config);
    ASSERT_EQ(at_32.status, 0) << at_32.rig->fault_message();
    EXPECT_EQ(at_32.out, GetParam().at_32);
    const auto at_64 = run_program("BLOCKMOVE.EXE", {"e"}, config);
    ASSERT_EQ(at_64.status, 0) << at_64.rig->fault_message();
    EXPECT_EQ(at_64.out, GetParam().at_64);
}

// The generator turns the name field into part of the test's name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, SmbiosRigEntry, ::testing::ValuesIn(ENTRY_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// A table moved elsewhere is reached there; the default place then holds nothing.
TEST(SmbiosRig, AMoveReachesTheTableWhereverItWasPut) {
    sim::MachineConfig config = with_smbios();
    // Must equal the source address that letter o uses, 7FEF1000h, as the past_the_table case
    // below shows; letter g keeps to 7FEE1000h.
    config.smbios_table_address = 0x7FEF1000;
    const auto moved = run_program("BLOCKMOVE.EXE", {"o"}, config);
    ASSERT_EQ(moved.status, 0) << moved.rig->fault_message();
    const std::vector<uint8_t> &table = moved.rig->machine().smbios().table();
    EXPECT_EQ(std::vector<uint8_t>(moved.out.begin() + 4, moved.out.end()),
              std::vector<uint8_t>(table.begin(), table.begin() + 64));
    const auto old_place = run_program("BLOCKMOVE.EXE", {"g"}, config);
    EXPECT_EQ(old_place.status, vpc::EXIT_RIG_FAULT);
    // rfind with position 0 matches only at the start, so it returns 0 when the message begins
    // with this text and npos otherwise. Whatever the rig adds after it is free to change.
    EXPECT_EQ(old_place.rig->fault_message().rfind(
                  "INT 15h AH=87h: the source 7FEE1000h for 64 bytes is memory the rig does not "
                  "have",
                  0),
              0u)
        << old_place.rig->fault_message();
}

struct BadMove {
    const char *name;
    const char *letter;
    const char *message_start;
};

// Limits and counts sit just past the edge. A limit is the last valid offset, so 003Eh covers 63
// bytes, one short of 64; CX counts words, so 4001h is 32,770 bytes against the 32,768 allowed.
// Letter o fails here because the table is at its default place, while the test above moves the
// table to meet it.
const BadMove BAD_MOVES[] = {
    {"access_byte", "a", "INT 15h AH=87h: the source descriptor's access byte 92h, not 93h"},
    {"limit_short", "l",
     "INT 15h AH=87h: the source descriptor's limit 003Eh is below the 64 bytes moved"},
    {"more_than_32k", "c", "INT 15h AH=87h with CX=4001h: a move of 1 to 4000h words"},
    {"nothing", "z", "INT 15h AH=87h with CX=0000h"},
    {"past_the_table", "o",
     "INT 15h AH=87h: the source 7FEF1000h for 64 bytes is memory the rig does not have"},
    {"into_the_vectors", "d",
     "INT 15h AH=87h: the destination 00000000h is not the program's memory"},
    {"bios_owned_byte", "n",
     "INT 15h AH=87h: byte 08h of the move table is not zero (the BIOS owns it)"},
    {"big_segment", "s", "INT 15h AH=87h: the source descriptor's byte 6 is 40h, not 0"},
    {"other_function", "h", "INT 15h AH=88h is not modelled"},
};

void PrintTo(const BadMove &c, std::ostream *out) {
    *out << c.name;
}

class SmbiosRigBadMove : public ::testing::TestWithParam<BadMove> {};

// A malformed move ends the run with the rig's own exit status instead of an error returned to the
// program, so a caller that ignores the carry flag cannot hide it.
TEST_P(SmbiosRigBadMove, StopsTheRig) {
    const auto run = run_program("BLOCKMOVE.EXE", {GetParam().letter}, with_smbios());
    EXPECT_EQ(run.status, vpc::EXIT_RIG_FAULT);
    EXPECT_EQ(run.rig->fault_message().rfind(GetParam().message_start, 0), 0u)
        << run.rig->fault_message();
}

INSTANTIATE_TEST_SUITE_P(Cases, SmbiosRigBadMove, ::testing::ValuesIn(BAD_MOVES),
                         [](const auto &info) { return std::string(info.param.name); });

#ifdef MORVI_EXE_FILE
using vpctest::ExeRun;

// The key of the rig's call counts: interrupt number in the high byte, AH in the low byte.
const uint16_t INT_15H_AH_87H = 0x1587;

// A service that was never called has no entry in the map, so a missing key counts as zero.
uint64_t block_moves(const vpc::Rig &rig) {
    const auto found = rig.service_calls().find(INT_15H_AH_87H);
    return found == rig.service_calls().end() ? 0 : found->second;
}

class SmbiosMorviExe : public vpctest::MorviExeFolder {};

// /I takes one block move for the whole table; every other form leaves the BIOS alone.
TEST_F(SmbiosMorviExe, OnlyIdentifyMovesTheTable) {
    const sim::MachineConfig config = with_smbios();
    const ExeRun identify = run_exe({"/I"}, config, {});
    EXPECT_EQ(identify.status, 0) << identify.rig->fault_message();
    EXPECT_NE(identify.out.find("\r\nMachine: LENOVO 20XW00ABUS, serial PF12345A\r\n"),
              std::string::npos)
        << identify.out;
    EXPECT_EQ(block_moves(*identify.rig), 1u);

    // Before the EC session: a run that the 8042 ends at its first command has read it.
    sim::MachineConfig stuck = config;
    stuck.faults.push_back(sim::Fault{sim::FaultKind::KbcStuck});
    stuck.faults.back().count = 1;
    const ExeRun refused = run_exe({"/I"}, stuck, {});
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_EQ(block_moves(*refused.rig), 1u);

    write_host_file("IMAGE.BIN", pattern(65536, 1));
    // Flash, verify and read. Only the rig's fault message is checked and not the exit status, so
    // a verify that finds differences still passes; what matters is that no block move was made
    // and no machine was named.
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"IMAGE.BIN"}, {"IMAGE.BIN", "/V"}, {"/R:SAVED.BIN", "/S:64K"}}) {
        SCOPED_TRACE(arguments.back());
        const ExeRun run = run_exe(arguments, config, {});
        EXPECT_EQ(run.rig->fault_message(), "");
        EXPECT_EQ(block_moves(*run.rig), 0u);
        EXPECT_EQ(run.out.find("Machine:"), std::string::npos);
    }
}

// The CR LF at both ends makes the search match a complete line, so extra text before or after the
// machine's name fails the test.
const char NAMED[] = "\r\nMachine: LENOVO 20XW00ABUS, serial PF12345A\r\n";
const char UNKNOWN[] = "\r\nMachine: unknown (no SMBIOS)\r\n";

struct PlaceCase {
    const char *name;
    sim::SmbiosEntry entry;
    // 64 bits wide for the case above 4 GiB: cut to 32 bits, 180000000h would become 80000000h, an
    // address that looks reachable. For the 111 bytes (6Fh) of the table, FFFFFF80h ends at
    // FFFFFFEFh and fits, while FFFFFFF0h ends at 10000005Fh and does not.
    uint64_t table_at;
    const char *line;
    uint64_t moves;
};

void PrintTo(const PlaceCase &c, std::ostream *out) {
    *out << c.name;
}

// The 111-byte table: one that would end past 4 GiB, or lies at 0 or above 4 GiB, is none, and
// nothing is moved for it.
const PlaceCase PLACE_CASES[] = {
    {"only_64", sim::SmbiosEntry::Anchor64, 0x7FEE1000, NAMED, 1},
    {"both", sim::SmbiosEntry::Both, 0x7FEE1000, NAMED, 1},
    {"moved", sim::SmbiosEntry::Anchor32, 0x12345000, NAMED, 1},
    {"ending_below_4_gib", sim::SmbiosEntry::Anchor64, 0xFFFFFF80, NAMED, 1},
    {"ending_past_4_gib", sim::SmbiosEntry::Anchor32, 0xFFFFFFF0, UNKNOWN, 0},
    {"ending_past_4_gib_from_sm3", sim::SmbiosEntry::Anchor64, 0xFFFFFFF0, UNKNOWN, 0},
    {"at_zero", sim::SmbiosEntry::Both, 0, UNKNOWN, 0},
    {"above_4_gib", sim::SmbiosEntry::Anchor64, 0x0000000180000000, UNKNOWN, 0},
};

// The folder fixture already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base and make it ambiguous.
class SmbiosMorviExePlace : public vpctest::MorviExeFolder,
                            public ::testing::WithParamInterface<PlaceCase> {};

// Exit status 0 is expected in every case, since a machine that cannot be named is no error for
// /I. The count of moves tells a table rejected by its address from one that was fetched and then
// discarded.
TEST_P(SmbiosMorviExePlace, IdentifyReadsOnlyATableDosCanReach) {
    sim::MachineConfig config = with_smbios();
    config.smbios_entry = GetParam().entry;
    config.smbios_table_address = GetParam().table_at;
    const ExeRun run = run_exe({"/I"}, config, {});
    EXPECT_EQ(run.status, 0) << run.rig->fault_message();
    EXPECT_NE(run.out.find(GetParam().line), std::string::npos) << run.out;
    EXPECT_EQ(block_moves(*run.rig), GetParam().moves);
}

INSTANTIATE_TEST_SUITE_P(Places, SmbiosMorviExePlace, ::testing::ValuesIn(PLACE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// The AT BIOS's keyboard handler lives in the segment the entry point is searched in.
TEST_F(SmbiosMorviExe, IdentifyNamesTheMachineBesideTheAtKeyboardBios) {
    vpc::RigSettings settings;
    settings.at_keyboard_bios = true;
    const ExeRun run = run_exe({"/I"}, with_smbios(), settings);
    EXPECT_EQ(run.status, 0) << run.rig->fault_message();
    // A search that failed beside the handler would print the UNKNOWN line and still exit with 0,
    // so the status alone would not show it.
    EXPECT_NE(run.out.find(NAMED), std::string::npos) << run.out;
    EXPECT_EQ(block_moves(*run.rig), 1u);
}
#endif

} // namespace
