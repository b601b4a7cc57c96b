// DOS's buffers and the power: what a program writes reaches the host file when the handle is
// closed or committed (AH=68h) or a duplicate of it (AH=45h) is closed, and when the program
// ends; the power-cut fault stops the machine with status 72 and the host files keep only that.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/test_folder.h"
#include "tests/vpc/rig_folder.h"
#include "tests/vpc/rig_harness.h"

namespace {

using vpctest::run_program;
using vpctest::words;

constexpr uint16_t HANDLE = vpc::FIRST_FILE_HANDLE;
const std::string FIRST = "first.........1\n";
const std::string SECOND = "second........2\n";
const std::string OLD_LOG = "=== an earlier record\r\n";

std::string host_file(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct BufferCase {
    const char *name;
    const char *letter; // COMMIT.EXE's
    bool log;           // the file is there before, with OLD_LOG
    int status;
    std::vector<uint16_t> words; // CF AX of each call
    std::string host;            // the host file afterwards
};

void PrintTo(const BufferCase &c, std::ostream *out) {
    *out << c.name;
}

const BufferCase BUFFER_CASES[] = {
    {"nothing_flushed_loses_it_all",
     "n",
     false,
     vpc::EXIT_POWER_CUT,
     {0, HANDLE, 0, 16, 0, 16},
     ""},
    {"commit_keeps_what_came_before",
     "c",
     false,
     vpc::EXIT_POWER_CUT,
     {0, HANDLE, 0, 16, 0, 0x6800, 0, 16},
     FIRST},
    {"closed_duplicate_keeps_what_came_before",
     "d",
     false,
     vpc::EXIT_POWER_CUT,
     {0, HANDLE, 0, 16, 0, HANDLE + 1, 0, 0x3E00, 0, 16},
     FIRST},
    {"the_end_of_the_program_writes_it_all",
     "x",
     false,
     0,
     {0, HANDLE, 0, 16, 0, 16},
     FIRST + SECOND},
    {"log_appended_and_lost",
     "l",
     true,
     vpc::EXIT_POWER_CUT,
     {0, HANDLE, 0, uint16_t(OLD_LOG.size()), 0, 16},
     OLD_LOG},
    {"log_appended_and_committed",
     "L",
     true,
     vpc::EXIT_POWER_CUT,
     {0, HANDLE, 0, uint16_t(OLD_LOG.size()), 0, 16, 0, 0x6800},
     OLD_LOG + FIRST},
};

class DosBuffers : public vpctest::InOwnFolder<::testing::TestWithParam<BufferCase>> {};

TEST_P(DosBuffers, ReachTheHostFileOnlyWhenDosWritesThem) {
    const BufferCase &c = GetParam();
    if (c.log) {
        std::ofstream("SHOP.LOG", std::ios::binary) << OLD_LOG;
    }
    sim::MachineConfig config;
    config.faults = {{sim::FaultKind::PowerCut, 2}};
    const auto run = run_program("COMMIT.EXE", {c.letter, "SHOP.LOG"}, config);
    ASSERT_EQ(run.status, c.status) << run.rig->fault_message();
    EXPECT_EQ(words(run.out), c.words);
    EXPECT_EQ(host_file(folder_ / "SHOP.LOG"), c.host);
    if (c.status == vpc::EXIT_POWER_CUT) {
        EXPECT_EQ(run.rig->fault_message(),
                  "the power went as the EC took the erase request of block 2 "
                  "(--fault power-cut:2)");
        EXPECT_EQ(run.rig->machine().ec().request_count(sim::FLASH_ERASE), 1);
        EXPECT_TRUE(run.rig->machine().ec().power_cut());
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, DosBuffers, ::testing::ValuesIn(BUFFER_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// The erase of another block does not cut the power; the program goes on to its end.
TEST_F(DosBuffers, AnEraseOfAnotherBlockLeavesThePowerOn) {
    sim::MachineConfig config;
    config.faults = {{sim::FaultKind::PowerCut, 3}};
    const auto run = run_program("COMMIT.EXE", {"n", "SHOP.LOG"}, config);
    EXPECT_EQ(run.status, 9) << run.rig->fault_message();
    EXPECT_EQ(run.rig->fault_message(), "");
    EXPECT_EQ(host_file(folder_ / "SHOP.LOG"), FIRST + SECOND);
}

} // namespace
