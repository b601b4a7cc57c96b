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

// The manufacturer, model and serial here are the ones the tests look for again in the guest's
// memory and in the program's output, so a change to one must be made in both places.
sim::MachineConfig with_smbios() {
    sim::MachineConfig config;
    config.smbios = sim::SmbiosStrings{true, "LENOVO", "20XW00ABUS", "PF12345A"};
    return config;
}

// The program's output is two status words followed by the first 64 bytes it moved. These are
// compared with the model's own table, so the test depends on no fixed table contents.
TEST(SmbiosRig, AMoveCopiesTheTableFromAbove1MiB) {
    const sim::MachineConfig config = with_smbios();
    const auto run = run_program("BLOCKMOVE.EXE", {"g"}, config);
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    // The size is asserted, not just expected, because the substr and the begin() + 4 below rely
    // on those bytes being there.
    ASSERT_EQ(run.out.size(), 4u + 64u);
    EXPECT_EQ(words(run.out.substr(0, 4)), (std::vector<uint16_t>{0, 0})); // carry clear, AH=0
    const std::vector<uint8_t> &table = run.rig->machine().smbios().table();
    ASSERT_GE(table.size(), 64u);
    EXPECT_EQ(std::vector<uint8_t>(run.out.begin() + 4, run.out.end()),
              std::vector<uint8_t>(table.begin(), table.begin() + 64));
    // Nowhere in the first MiB: no real-mode address reaches the table.
    std::vector<uint8_t> memory(vpc::MEMORY_SIZE);
    // This reads through the rig's own access to the guest, not through the program, so it covers
    // the whole range. The serial number serves as the marker: if any copy of the table lay there,
    // the search would stop before the end.
    run.rig->guest().read(0, memory.data(), memory.size());
    const std::string serial = "PF12345A";
    EXPECT_EQ(std::search(memory.begin(), memory.end(), serial.begin(), serial.end()),
              memory.end());
}

TEST(SmbiosRig, TheEntryPointLiesInTheBiosSegment) {
    const auto run = run_program("BLOCKMOVE.EXE", {"f"}, with_smbios());
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    EXPECT_EQ(run.out, std::string("_SM_", 4));
    // The same program on a machine without SMBIOS shows that the signature comes from the
    // configuration: the four bytes it reads are then zero. The explicit length in the expected
    // string is needed because a literal would end at the first zero.
    const auto none = run_program("BLOCKMOVE.EXE", {"f"});
    ASSERT_EQ(none.status, 0) << none.rig->fault_message();
    EXPECT_EQ(none.out, std::string(4, '\0'));
}

// One forbidden move: name becomes the test's suffix, letter is the argument that makes
// BLOCKMOVE.EXE attempt it, and message_start is how the rig's fault message must begin.
struct BadMove {
    const char *name;
    const char *letter;
    const char *message_start;
};

// The values sit just past what is allowed where there is a limit. A descriptor's limit is the
// last valid offset, so 003Eh covers 63 bytes, one short of the 64 moved; CX counts words, so
// 4000h is 32768 bytes and 4001h is the first count too large.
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

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter; without
// it a failure would show the struct's raw bytes.
void PrintTo(const BadMove &c, std::ostream *out) {
    *out << c.name;
}

class SmbiosRigBadMove : public ::testing::TestWithParam<BadMove> {};

TEST_P(SmbiosRigBadMove, StopsTheRig) {
    const auto run = run_program("BLOCKMOVE.EXE", {GetParam().letter}, with_smbios());
    EXPECT_EQ(run.status, vpc::EXIT_RIG_FAULT);
    // rfind with position 0 can match only at the start, so this is a prefix test. The rest of the
    // message is free to differ, and the full text is printed on failure.
    EXPECT_EQ(run.rig->fault_message().rfind(GetParam().message_start, 0), 0u)
        << run.rig->fault_message();
}

INSTANTIATE_TEST_SUITE_P(Cases, SmbiosRigBadMove, ::testing::ValuesIn(BAD_MOVES),
                         [](const auto &info) { return std::string(info.param.name); });

#ifdef MORVI_EXE_FILE
using vpctest::ExeRun;

// The key of a service call: the interrupt number in the high byte and AH in the low byte.
const uint16_t INT_15H_AH_87H = 0x1587;

// A service that was not called has no entry in the map, so a missing key counts as zero.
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
    // The fault is limited to a count of 1. The run is expected to end with status 2, yet still
    // show one block move, which proves that the table is read before the 8042 is needed.
    stuck.faults.push_back(sim::Fault{sim::FaultKind::KbcStuck});
    stuck.faults.back().count = 1;
    const ExeRun refused = run_exe({"/I"}, stuck, {});
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_EQ(block_moves(*refused.rig), 1u);

    // The forms below that take IMAGE.BIN need it to exist, so it is written before the loop.
    write_host_file("IMAGE.BIN", pattern(65536, 1));
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"IMAGE.BIN"}, {"IMAGE.BIN", "/V"}, {"/R:SAVED.BIN", "/S:64K"}}) {
        // The last argument differs in each of the three forms, so it is enough to tell which one
        // failed.
        SCOPED_TRACE(arguments.back());
        const ExeRun run = run_exe(arguments, config, {});
        // A run that the rig stopped early would also count no block moves, so the empty fault
        // message is what gives the zero below its meaning.
        EXPECT_EQ(run.rig->fault_message(), "");
        EXPECT_EQ(block_moves(*run.rig), 0u);
        EXPECT_EQ(run.out.find("Machine:"), std::string::npos);
    }
}
#endif

} // namespace
