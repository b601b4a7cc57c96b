// --write-protect: every write to the disk meets the write-protect critical error as DOS reports
// it (INT 24h with AH for a write to the folder or to the data, AL the drive, DI 0), and the
// program's answer is honoured; reading is not touched and no host file changes.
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
constexpr uint16_t FAIL_ON_INT24 = vpc::DOS_ERROR_FAIL_ON_INT24;
constexpr uint16_t NOT_CALLED = 0xFFFF; // DI as PROTECT.EXE leaves it when no handler ran
// AH at the handler: a write to the folder (05h) allows fail and retry, one to the data (07h)
// fail, retry and ignore.
constexpr uint16_t FOLDER_WRITE = 0x05 | vpc::CRITICAL_ALLOWS_FAIL | vpc::CRITICAL_ALLOWS_RETRY;
constexpr uint16_t DATA_WRITE = 0x07 | vpc::CRITICAL_ALLOWS_ALL;
const char OLD_CONTENT[] = "old contents";

class WriteProtect : public vpctest::InOwnFolder<> {
  protected:
    void SetUp() override {
        InOwnFolder::SetUp();
        std::ofstream(folder_ / "OLD.BIN", std::ios::binary) << OLD_CONTENT;
    }
    static vpc::RigSettings protected_disk() {
        vpc::RigSettings settings;
        settings.write_protect = true;
        return settings;
    }
    std::string old_file() const {
        std::ifstream in(folder_ / "OLD.BIN", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// CF AX, then the handler's AX DI and calls, for each call in PROTECT.EXE's order.
std::vector<uint16_t> calls(uint16_t drive, uint16_t write_carry, uint16_t write_ax) {
    return {1,
            FAIL_ON_INT24,
            uint16_t(FOLDER_WRITE << 8 | drive),
            0,
            1, // create
            0,
            HANDLE,
            0,
            NOT_CALLED,
            0, // open read only
            0,
            4,
            0,
            NOT_CALLED,
            0, // read
            'o' | 'l' << 8,
            'd' | ' ' << 8, // what it read
            0,
            0x3E00,
            0,
            NOT_CALLED,
            0, // close
            0,
            HANDLE,
            0,
            NOT_CALLED,
            0, // open read/write
            write_carry,
            write_ax,
            uint16_t(DATA_WRITE << 8 | 2),
            0,
            1, // write
            0,
            0x3E00,
            0,
            NOT_CALLED,
            0, // close
            1,
            FAIL_ON_INT24,
            uint16_t(FOLDER_WRITE << 8 | 2),
            0,
            1}; // delete
}

TEST_F(WriteProtect, FailsEveryWriteThatTheHandlerFails) {
    const auto run = run_program("PROTECT.EXE", {"f", "NEW.BIN"}, {}, true, protected_disk());
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    EXPECT_EQ(words(run.out), calls(2, 1, FAIL_ON_INT24));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "NEW.BIN"));
    EXPECT_EQ(old_file(), OLD_CONTENT);
}

// Ignore is for the data alone: DOS goes on as if the write had been made; to the folder it
// becomes fail.
TEST_F(WriteProtect, IgnoredGoesOnOnlyForTheData) {
    const auto run = run_program("PROTECT.EXE", {"i", "a:NEW.BIN"}, {}, true, protected_disk());
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    EXPECT_EQ(words(run.out), calls(0, 0, 4));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "a:NEW.BIN"));
    EXPECT_EQ(old_file(), OLD_CONTENT);
}

TEST_F(WriteProtect, ANameThatIsThereIsRefusedBeforeTheDiskIsWritten) {
    const auto run = run_program("PROTECT.EXE", {"f", "OLD.BIN"}, {}, true, protected_disk());
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    const std::vector<uint16_t> got = words(run.out);
    ASSERT_EQ(got.size(), calls(2, 1, FAIL_ON_INT24).size());
    EXPECT_EQ(std::vector<uint16_t>(got.begin(), got.begin() + 5),
              (std::vector<uint16_t>{1, vpc::DOS_ERROR_FILE_EXISTS, 0, NOT_CALLED, 0}));
}

TEST_F(WriteProtect, ARetryThatNeverEndsStopsTheRig) {
    const auto run = run_program("PROTECT.EXE", {"r", "NEW.BIN"}, {}, true, protected_disk());
    EXPECT_EQ(run.status, vpc::EXIT_RIG_FAULT);
    EXPECT_EQ(run.rig->fault_message().rfind("the critical-error handler answered retry 4 times "
                                             "to a write-protect error that stays (called at ",
                                             0),
              0u)
        << run.rig->fault_message();
    EXPECT_FALSE(std::filesystem::exists(folder_ / "NEW.BIN"));
}

TEST_F(WriteProtect, WithDosOwnHandlerStopsTheRig) {
    const auto run = run_program("WRITES.EXE", {"NEW.BIN"}, {}, true, protected_disk());
    EXPECT_EQ(run.status, vpc::EXIT_RIG_FAULT);
    EXPECT_EQ(run.rig->fault_message().rfind(
                  "a write-protect error with DOS's own critical-error handler in place: it "
                  "would prompt \"Abort, Retry, Fail?\" (called at ",
                  0),
              0u)
        << run.rig->fault_message();
}

TEST_F(WriteProtect, WithoutItTheSameCallsWrite) {
    const auto run = run_program("PROTECT.EXE", {"f", "NEW.BIN"});
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    const std::vector<uint16_t> got = words(run.out);
    ASSERT_EQ(got.size(), calls(2, 1, FAIL_ON_INT24).size());
    EXPECT_EQ(std::vector<uint16_t>(got.begin(), got.begin() + 2),
              (std::vector<uint16_t>{0, HANDLE}));
    EXPECT_TRUE(std::filesystem::exists(folder_ / "NEW.BIN"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "OLD.BIN")) << "the delete was refused";
}

} // namespace
