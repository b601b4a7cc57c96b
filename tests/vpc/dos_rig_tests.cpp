// Our DOS as a program meets it: loading, command tail and environment, standard output on the
// console and redirected, memory blocks, files.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_folder.h"
#include "tests/vpc/rig_harness.h"

namespace {

using vpctest::run_program;
using vpctest::words;

TEST(Loader, RelocatesTheProgramAndEndsWithItsExitStatus) {
    const auto run = run_program("HELLO.EXE", {});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "Hello\r\n");
    EXPECT_EQ(run.rig->fault_message(), "");
}

TEST(Loader, PutsTheCommandTailAndTheProgramNameWhereDosDoes) {
    const auto run = run_program("TAIL.EXE", {"IMAGE.BIN", "2"});
    EXPECT_EQ(run.status, 12); // " IMAGE.BIN 2"
    ASSERT_EQ(run.out.size(), 12u + 2 + 12);
    EXPECT_EQ(run.out.substr(0, 12), " IMAGE.BIN 2");
    EXPECT_EQ(words(run.out.substr(12, 2)), std::vector<uint16_t>{1});
    EXPECT_EQ(run.out.substr(14), "C:\\MORVI.EXE");
}

TEST(StandardOutput, OnTheConsoleWritesAtTheCursorAndLeavesNothingRedirected) {
    const auto run = run_program("HELLO.EXE", {}, {}, false);
    EXPECT_EQ(run.out, "");
    const std::string screen = run.rig->machine().screen().render();
    EXPECT_EQ(screen.substr(0, 6), "Hello\n");
    EXPECT_EQ(screen.substr(screen.size() - 11), "cursor 1 2\n");
}

TEST(StandardOutput, RedirectedLeavesTheScreenBlank) {
    const auto run = run_program("HELLO.EXE", {});
    EXPECT_EQ(run.rig->machine().screen().render(), std::string(25, '\n') + "cursor 1 1\n");
}

TEST(Memory, ProgramOwnsAllUntilItShrinksAndBlocksFreeOnce) {
    const auto run = run_program("MEMORY.EXE", {});
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    const std::vector<uint16_t> w = words(run.out);
    ASSERT_EQ(w.size(), 13u);
    const uint16_t psp = w[0];
    const uint16_t free_after_shrink = uint16_t(vpc::ARENA_END_SEGMENT - psp - 0x200 - 1);
    const std::vector<uint16_t> expected = {
        psp,
        1,
        vpc::DOS_ERROR_NOT_ENOUGH_MEMORY,
        0, // nothing free while it owns all
        0, // shrunk
        0,
        uint16_t(psp + 0x200 + 1), // right behind its block
        0,                         // freed
        1,
        vpc::DOS_ERROR_BAD_BLOCK, // not twice
        1,
        vpc::DOS_ERROR_NOT_ENOUGH_MEMORY,
        uint16_t(0x200 + 1 + free_after_shrink),
    };
    EXPECT_EQ(w, expected);
}

TEST(Memory, NoMemoryFaultFailsTheNthAllocation) {
    sim::MachineConfig config;
    config.faults.push_back({sim::FaultKind::NoMemory, 0, 0, 2});
    const auto run = run_program("MEMORY.EXE", {}, config);
    const std::vector<uint16_t> w = words(run.out);
    ASSERT_EQ(w.size(), 13u);
    EXPECT_EQ(w[1], 1); // the first fails as it must
    EXPECT_EQ(w[5], 1); // the second fails by the fault
    EXPECT_EQ(w[6], vpc::DOS_ERROR_NOT_ENOUGH_MEMORY);
}

class Files : public ::testing::Test {
  protected:
    void SetUp() override {
        directory_ = testsupport::fresh_test_folder(VPC_TEST_TMP);
        std::string bytes;
        for (int i = 0; i < 10; ++i) {
            bytes += char(i * 5 + 1);
        }
        std::ofstream(directory_ / "F.BIN", std::ios::binary) << bytes;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(directory_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(directory_);
    }
    std::filesystem::path directory_;
    std::filesystem::path previous_;
};

TEST_F(Files, OpenSeekReadCloseAsDosAnswers) {
    const auto run = run_program("FILES.EXE", {"F.BIN"});
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    const std::vector<uint16_t> expected = {
        vpc::FIRST_FILE_HANDLE,
        0,
        10, // size from a seek to the end
        0,  // back at 0
        4,
        0x0601,
        0x100B, // bytes 01 06 0B 10
        6,      // the rest of the 10
        0,      // closed
        1,
        vpc::DOS_ERROR_BAD_HANDLE,
        1,
        vpc::DOS_ERROR_FILE_NOT_FOUND,
    };
    EXPECT_EQ(words(run.out), expected);
    EXPECT_EQ(run.rig->files().open_count(), 0u);
}

class ReadError : public Files {
  protected:
    vpctest::RigRun run(const char *answer) {
        sim::MachineConfig config;
        config.faults.push_back({sim::FaultKind::ReadError, 0, 0, 0});
        return run_program("CRITICAL.EXE", {answer}, config);
    }
};

TEST_F(ReadError, CallsTheCriticalErrorHandlerAndFailsTheReadOnItsAnswerFail) {
    const auto result = run("f");
    ASSERT_EQ(result.status, 0) << result.rig->fault_message();
    const std::vector<uint16_t> expected = {
        1,
        vpc::DOS_ERROR_FAIL_ON_INT24, // the read failed
        0x0602,
        0x000B, // read of the data area on C:, read fault
        vpc::FIRST_FILE_HANDLE,
        4, // the caller's registers are back
    };
    EXPECT_EQ(words(result.out), expected);
}

TEST_F(ReadError, StopsTheRigWhenTheHandlerAnswersAnythingButFail) {
    const auto result = run("i");
    EXPECT_EQ(result.status, vpc::EXIT_RIG_FAULT);
    EXPECT_EQ(result.rig->fault_message(),
              "the critical-error handler answered 0 to a read error; only 3 (fail) lets the "
              "program go on here");
}

TEST_F(ReadError, StopsTheRigWhenDosWouldPrompt) {
    sim::MachineConfig config;
    config.faults.push_back({sim::FaultKind::ReadError, 0, 0, 0});
    const auto result = run_program("FILES.EXE", {"F.BIN"}, config);
    EXPECT_EQ(result.status, vpc::EXIT_RIG_FAULT);
    EXPECT_EQ(result.rig->fault_message().rfind("a read error with DOS's own critical-error", 0),
              0u)
        << result.rig->fault_message();
}

} // namespace
