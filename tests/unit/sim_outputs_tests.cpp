// The files a run leaves: --screen, --trace, --flash-out, --stdout, and the screen on our own
// standard output when --screen is absent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "sim/outputs.h"
#include "tests/support/test_folder.h"

namespace {

std::string folder() {
    return testsupport::fresh_test_folder(MORVI_TEST_TMP);
}

std::string contents(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << path;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

sim::SimOptions small_options() {
    sim::SimOptions options;
    options.config.flash_size = 8;
    options.config.flash_in = {0x00, 0x11};
    options.config.screen_columns = 40;
    return options;
}

TEST(SimOutputs, WritesEveryFileAsked) {
    const std::string dir = folder();
    sim::SimOptions options = small_options();
    options.screen_path = dir + "/screen.txt";
    options.trace_path = dir + "/trace.txt";
    options.flash_out_path = dir + "/flash.bin";
    options.stdout_path = dir + "/stdout.txt";
    sim::Machine machine(options.config);
    machine.screen().console_put('M', 0x07);
    machine.bus().read(0x64);
    machine.bus().read(0x64);
    std::ostringstream own;
    std::ostringstream err;
    ASSERT_TRUE(sim::write_outputs(options, machine, "line\r\n", own, err)) << err.str();
    EXPECT_EQ(contents(options.screen_path), "M\n" + std::string(24, '\n') + "cursor 2 1\n");
    EXPECT_EQ(contents(options.trace_path), "R 0064 1C x2\n");
    EXPECT_EQ(contents(options.flash_out_path), std::string("\x00\x11\xFF\xFF\xFF\xFF\xFF\xFF", 8));
    EXPECT_EQ(contents(options.stdout_path), "line\r\n");
    EXPECT_EQ(own.str(), "");
}

TEST(SimOutputs, WithoutScreenFileTheScreenGoesToOurStdoutAndAnEmptyTraceIsWritten) {
    const std::string dir = folder();
    sim::SimOptions options = small_options();
    options.trace_path = dir + "/trace.txt";
    sim::Machine machine(options.config);
    std::ostringstream own;
    std::ostringstream err;
    ASSERT_TRUE(sim::write_outputs(options, machine, "", own, err));
    EXPECT_EQ(own.str(), machine.screen().render());
    EXPECT_TRUE(std::filesystem::exists(options.trace_path));
    EXPECT_EQ(contents(options.trace_path), "");
    EXPECT_FALSE(std::filesystem::exists(dir + "/flash.bin"));
}

TEST(SimOutputs, AFileThatCannotBeWrittenIsReportedAndTheOthersStillWritten) {
    const std::string dir = folder();
    sim::SimOptions options = small_options();
    options.screen_path = dir + "/no/such/dir/screen.txt";
    options.flash_out_path = dir + "/flash.bin";
    sim::Machine machine(options.config);
    std::ostringstream own;
    std::ostringstream err;
    EXPECT_FALSE(sim::write_outputs(options, machine, "", own, err));
    EXPECT_NE(err.str().find(options.screen_path), std::string::npos);
    EXPECT_EQ(contents(options.flash_out_path).size(), 8u);
}

} // namespace
