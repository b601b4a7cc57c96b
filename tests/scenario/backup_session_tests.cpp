// Where no file may be touched while the keyboard interface is disabled (MORVI.EFI), the backup
// of /B takes an EC session of its own and is on the disk before the flash's session erases
// anything; a copy of /R reaches the disk after its session. The simulated PC's platform answers
// the way MORVI.EFI's does here.
#include "platform/sim/sim_run.h"
#include "sim/machine.h"
#include "tests/support/expectations.h"
#include "tests/support/screens.h"
#include "tests/support/sim_runner.h"
#include "tests/support/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace testsupport;

namespace {

const size_t IMAGE_BLOCKS = 3;
const uint16_t EC_COMMAND_PORT = 0x66;
const uint64_t SETUP_DELAY_US = 200000;
const uint64_t TEARDOWN_DELAY_US = 100000;

const std::vector<uint8_t> START = {REQUEST_ENTER, REQUEST_READ_ID};
const std::vector<uint8_t> LEAVE = {REQUEST_LEAVE};
const std::string ONE_SESSION = PIC_MASKING + KBC_DISABLING + KBC_ENABLING + PIC_RESTORING;

std::vector<uint8_t> requests(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t> &part : parts) {
        append(bytes, part);
    }
    return bytes;
}

std::vector<uint8_t> first_blocks(const std::vector<uint8_t> &bytes, size_t blocks) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(blocks * BLOCK));
}

// The flash after the first `blocks` blocks of the image were written over the old contents.
std::vector<uint8_t> flashed_over(std::vector<uint8_t> flash, const std::vector<uint8_t> &image,
                                  size_t blocks) {
    std::copy(image.begin(), image.begin() + static_cast<long>(blocks * BLOCK), flash.begin());
    return flash;
}

std::vector<std::string> screen_rows(const sim::Machine &machine) {
    std::istringstream text(machine.screen().render());
    std::vector<std::string> rows;
    for (std::string row; std::getline(text, row);) {
        rows.push_back(row);
    }
    return rows;
}

// The simulated time of each write of value to port.
std::vector<uint64_t> write_times(const sim::Machine &machine, uint16_t port, uint8_t value) {
    std::vector<uint64_t> times;
    for (const sim::TraceEntry &entry : machine.bus().trace()) {
        if (entry.write && entry.port == port && entry.value == value) {
            times.push_back(entry.time_us);
        }
    }
    return times;
}

// A run of the tool on a machine whose platform finishes files only once the keyboard works.
struct WaitingRun {
    sim::Machine machine;
    std::string folder;
    std::string image;
    std::string output; // the /B or /R file
    // A short folder: a name that wraps would move the rows below it.
    sim::SimRun run;

    WaitingRun(std::vector<std::string> faults, std::vector<uint8_t> old_flash,
               const std::string &output_name = "OLD.BIN")
        : machine(config(std::move(faults), std::move(old_flash))),
          folder(fresh_short_test_folder(MORVI_TEST_TMP)),
          image(path_from_here(folder + "/IMAGE.BIN")),
          output(path_from_here(folder + "/" + output_name)), run() {
        write_file(image, pattern_image(IMAGE_BLOCKS * BLOCK));
    }

    static sim::MachineConfig config(std::vector<std::string> faults,
                                     std::vector<uint8_t> old_flash) {
        sim::MachineConfig made = config_with(faults);
        made.flash_in = std::move(old_flash);
        made.files_wait_for_keyboard = true;
        return made;
    }

    void start(const std::vector<std::string> &arguments) {
        std::vector<std::string> argv = {"MORVI.EXE"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        run = sim::run_morvi(machine, argv, false);
    }

    std::vector<uint8_t> ec_requests() const {
        return command_bytes(trace_of(machine), EC_COMMAND_PORT);
    }

    bool output_exists() const { return std::filesystem::exists(output); }
};

struct SessionCase {
    const char *name;
    std::vector<std::string> faults;
    int status;
    std::vector<uint8_t> flash_session; // between the second session's identity read and leave
    std::string progress;               // the Erase and Program marks; Verify shows "*" each
    std::vector<std::string> lines;
    bool restored; // the flash ends as it began
};

const SessionCase SESSION_CASES[] = {
    {"Flashed",
     {},
     0,
     requests({block_loop_requests(data_blocks(IMAGE_BLOCKS)), final_pass(IMAGE_BLOCKS)}),
     "***",
     {CLOSING_LINE},
     false},
    // The write-back reads the backup the first session took.
    {"BlockNeverVerifiesAndIsWrittenBack",
     {"corrupt:1:100:10"},
     5,
     requests({write_requests(0), write_requests(1, 10), write_requests(0), write_requests(1),
               final_pass(2)}),
     "**",
     {"ERROR!! Block 1 verify failed."},
     true},
};

void PrintTo(const SessionCase &c, std::ostream *out) {
    *out << c.name;
}

class BackupSession : public ::testing::TestWithParam<SessionCase> {};

TEST_P(BackupSession, ReadsTheBackupInASessionOfItsOwnAndFlashesInASecond) {
    const SessionCase &c = GetParam();
    const std::vector<uint8_t> old_flash = old_flash_pattern();
    WaitingRun tool(c.faults, old_flash);
    tool.start({tool.image, "/B:" + tool.output});
    const sim::Machine &machine = tool.machine;

    EXPECT_EQ(tool.run.exit_status, c.status);
    EXPECT_EQ(tool.ec_requests(),
              requests({START, read_requests(IMAGE_BLOCKS), LEAVE, START, c.flash_session, LEAVE}));
    EXPECT_EQ(trace_lines(trace_of(machine), KBC_AND_PIC_PORTS),
              KBC_PROBE + ONE_SESSION + ONE_SESSION);
    EXPECT_EQ(read_file(tool.output), first_blocks(old_flash, IMAGE_BLOCKS));
    const std::vector<uint8_t> image = pattern_image(IMAGE_BLOCKS * BLOCK);
    EXPECT_EQ(machine.ec().flash(),
              c.restored ? old_flash : flashed_over(old_flash, image, IMAGE_BLOCKS));
    std::vector<std::string> lines = c.lines;
    if (c.restored) {
        lines.push_back("EC rom restored from " + tool.output + ".");
    }
    EXPECT_EQ(screen_rows(machine),
              reading_flash_screen("***",
                                   progress_rows(c.progress, c.progress, marks(c.progress.size())),
                                   lines, tool.image));
    EXPECT_EQ(tool.run.files_left_open, 0);
    EXPECT_TRUE(tool.run.buffers_left.empty());

    // Each session waits its 200 ms before 0xAD and its 100 ms between leave and 0xAE.
    const std::vector<uint64_t> disabled = write_times(machine, KBC_PORT, KBC_DISABLE);
    const std::vector<uint64_t> enabled = write_times(machine, KBC_PORT, KBC_ENABLE);
    const std::vector<uint64_t> left = write_times(machine, EC_COMMAND_PORT, REQUEST_LEAVE);
    ASSERT_EQ(disabled.size(), 2u);
    ASSERT_EQ(enabled.size(), 2u);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_GE(disabled[1], enabled[0] + SETUP_DELAY_US);
    for (size_t session = 0; session < 2; ++session) {
        EXPECT_GE(enabled[session], left[session] + TEARDOWN_DELAY_US);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, BackupSession, ::testing::ValuesIn(SESSION_CASES),
                         [](const ::testing::TestParamInfo<SessionCase> &info) {
                             return std::string(info.param.name);
                         });

// The bytes reach the disk between the sessions: a full disk ends the run there, nothing erased.
TEST(BackupSession, ABackupThatCannotBeWrittenEndsWith2BeforeTheFlashSession) {
    const std::vector<uint8_t> old_flash = old_flash_pattern();
    WaitingRun tool({"write-error:1"}, old_flash);
    tool.start({tool.image, "/B:" + tool.output});

    EXPECT_EQ(tool.run.exit_status, 2);
    EXPECT_EQ(tool.ec_requests(), requests({START, read_requests(IMAGE_BLOCKS), LEAVE}));
    EXPECT_EQ(trace_lines(trace_of(tool.machine), KBC_AND_PIC_PORTS), KBC_PROBE + ONE_SESSION);
    EXPECT_EQ(tool.machine.ec().flash(), old_flash);
    EXPECT_FALSE(tool.output_exists());
    EXPECT_EQ(screen_rows(tool.machine),
              reading_flash_screen("***", progress_rows("", "", ""),
                                   {"ERROR!! File " + tool.output + " write error."}, tool.image));
    EXPECT_EQ(tool.run.files_left_open, 0);
    EXPECT_TRUE(tool.run.buffers_left.empty());
}

// "read ok" once the copy is on the disk, after the session; a copy that cannot be written
// there is the write error after the EC was sent its requests.
TEST(ReadSession, TheCopyReachesTheDiskAfterItsSession) {
    struct Case {
        const char *fault;
        int status;
        const char *line;
        bool kept;
        const char *output_name;
    };
    const Case cases[] = {
        {nullptr, 0, "EC rom read ok. Please remove all power source to reset EC.", true, "R0.BIN"},
        {"write-error:1", 3, nullptr, false, "R1.BIN"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        const std::vector<uint8_t> old_flash = old_flash_pattern();
        WaitingRun tool(c.fault != nullptr ? std::vector<std::string>{c.fault}
                                           : std::vector<std::string>{},
                        old_flash, c.output_name);
        tool.start({"/R:" + tool.output, "/S:128K"});
        const std::string line =
            c.line != nullptr ? c.line : "ERROR!! File " + tool.output + " write error.";

        EXPECT_EQ(tool.run.exit_status, c.status);
        EXPECT_EQ(tool.ec_requests(), requests({START, read_requests(2), LEAVE}));
        EXPECT_EQ(tool.output_exists(), c.kept);
        if (c.kept) {
            EXPECT_EQ(read_file(tool.output), first_blocks(old_flash, 2));
        }
        EXPECT_EQ(screen_rows(tool.machine),
                  screen_of(concat(BANNER_ROWS, {"Use port: 0x62/0x66", "", read_row("**"), "", "",
                                                 "", "", line}),
                            1, 15));
        EXPECT_EQ(tool.run.files_left_open, 0);
    }
}

} // namespace
