// run_morvi: the tool's entry point on a simulated PC, with what it leaves behind.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/sim/sim_run.h"
#include "tests/support/test_folder.h"

namespace {

// These tests call run_morvi in process on a simulated machine and check both the returned SimRun
// and the state left in the machine. The input image is written to a real file first, and its path
// is passed as a program argument. With true as the third argument the tool's text is looked for
// in stdout_text, with false on the simulated screen.
constexpr uint32_t BLOCK = 65536;

sim::MachineConfig small_config() {
    sim::MachineConfig config;
    // Four blocks, 262,144 bytes, leave room beyond the largest image used here, which is two
    // blocks.
    config.flash_size = 4 * BLOCK;
    return config;
}

std::string image_file(const std::string &name, const std::vector<uint8_t> &bytes) {
    const std::string path = testsupport::fresh_test_folder(MORVI_TEST_TMP) + "/" + name;
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
    // and the file closed before the path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return testsupport::path_from_here(path);
}

std::vector<uint8_t> pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        // The period of 251 does not divide the block size, so blocks differ: byte 65536 is 65536
        // % 251 = 25, while byte 0 is 0. Swapped or repeated blocks would therefore show in a
        // comparison.
        bytes[i] = static_cast<uint8_t>(i % 251);
    }
    return bytes;
}

TEST(PlatformSimRun, WithoutArgumentsPrintsUsageOnTheConsole) {
    sim::Machine machine(small_config());
    const sim::SimRun run = sim::run_morvi(machine, {"MORVI.EXE"}, false);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.stdout_text, "");
    EXPECT_EQ(machine.screen().render_row(7), "Usage: morvi filename Option");
    EXPECT_EQ(run.files_opened, 0);
    EXPECT_TRUE(run.buffer_events.empty());
    EXPECT_EQ(machine.bus().trace_text(), "");
}

TEST(PlatformSimRun, AFlashRunFreesAllInAllocationOrderAndClosesTheFile) {
    sim::Machine machine(small_config());
    const std::vector<uint8_t> image = pattern(2 * BLOCK);
    const std::string path = image_file("TWO.BIN", image);
    const sim::SimRun run = sim::run_morvi(machine, {"MORVI.EXE", path}, true);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.stdout_text.rfind("Copyright (c) morvi contributors.\r\n", 0), 0u);
    EXPECT_NE(run.stdout_text.find("Input Filename: " + path + "\r\n"), std::string::npos);
    EXPECT_EQ(run.files_opened, 1);
    EXPECT_EQ(run.files_left_open, 0);
    EXPECT_TRUE(run.buffers_left.empty());
    ASSERT_EQ(run.buffer_events.size(), 8u);
    // Events 0 to 3 are the allocations and 4 to 7 the frees, so event 4 must release the buffer
    // of event 0, event 5 that of event 1, and so on.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(run.buffer_events[i].allocated);
        EXPECT_EQ(run.buffer_events[i].size, 32768);
        EXPECT_FALSE(run.buffer_events[4 + i].allocated);
        EXPECT_EQ(run.buffer_events[4 + i].buffer, run.buffer_events[i].buffer);
    }
    // Only the first two blocks are compared, as the image covers no more.
    EXPECT_EQ(std::vector<uint8_t>(machine.ec().flash().begin(),
                                   machine.ec().flash().begin() + 2 * BLOCK),
              image);
    // The whole list is compared, so a repeated, missing or swapped command fails too.
    EXPECT_EQ(machine.kbc().commands(), (std::vector<uint8_t>{0xAD, 0xAE}));
}

TEST(PlatformSimRun, EachRunStartsFromZeroedProgramState) {
    const std::string path = image_file("EMPTY.BIN", {});
    sim::MachineConfig second_pair = small_config();
    second_pair.ec_pair = 2;
    sim::Machine first(second_pair);
    // The first run selects pair 2 by argument. The second gives no such argument and must report
    // 0x62/0x66, which it would not if the earlier choice survived in the program's globals.
    EXPECT_EQ(sim::run_morvi(first, {"MORVI.EXE", path, "2"}, true).exit_status, 0);
    sim::Machine second(small_config());
    const sim::SimRun run = sim::run_morvi(second, {"MORVI.EXE", path}, true);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_NE(run.stdout_text.find("Use port: 0x62/0x66\r\n"), std::string::npos);
}

TEST(PlatformSimRun, ArgumentsArePassedAsTheyStand) {
    sim::Machine machine(small_config());
    // The %s in the name would be altered if the name were ever used as a format string.
    const sim::SimRun run = sim::run_morvi(machine, {"MORVI.EXE", "NO%sSUCH.BIN", ""}, true);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_NE(run.stdout_text.find("Input Filename: NO%sSUCH.BIN\r\n"), std::string::npos);
    EXPECT_NE(run.stdout_text.find("ERROR!! File NO%sSUCH.BIN does not exist.\r\n"),
              std::string::npos);
}

TEST(PlatformSimRun, TheProgressHookIsCalledWhileItRuns) {
    sim::Machine machine(small_config());
    const std::string path = image_file("ONE.BIN", pattern(BLOCK));
    int calls = 0;
    sim::RunHooks hooks;
    hooks.progress = [&calls] { ++calls; };
    EXPECT_EQ(sim::run_morvi(machine, {"MORVI.EXE", path}, false, hooks).exit_status, 0);
    // 65,536 bytes out and 65,536 back, each after a status read: well over 30 hook intervals.
    EXPECT_GT(calls, 30);
}

} // namespace
