// The files a run leaves: --screen, --trace, --flash-out, --stdout, and the screen on our own
// standard output when --screen is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "sim/outputs.h"
#include "tests/support/test_folder.h"

namespace {

// Runs a simulated machine for a few port accesses, then checks which files write_outputs leaves
// and what it puts in the two streams handed to it. A test sets the paths it wants in SimOptions,
// builds the Machine from options.config, and calls write_outputs once the accesses are done.
// Where start_trace is used it comes between building the machine and the first access, because it
// decides whether the trace streams to its file or is switched off. An output whose path stays
// unset gets no file, and an unset screen path sends the screen to the first stream.
std::string folder() {
    return testsupport::fresh_test_folder(MORVI_TEST_TMP);
}

// Binary mode keeps CR LF pairs and the flash bytes as they are on disk. A file that does not open
// fails the test through EXPECT_TRUE but does not stop it, and the result is then an empty string.
std::string contents(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << path;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Gives 8 bytes of flash with only the first two set, so a dump also shows how the rest is filled.
// No path is set here; the caller adds those it needs.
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
    // One character at the home cell moves the cursor to column 2 of row 1, hence "cursor 2 1"
    // below.
    machine.screen().console_put('M', 0x07);
    machine.bus().read(0x64);
    machine.bus().read(0x64);
    std::ostringstream own;
    std::ostringstream err;
    ASSERT_TRUE(sim::write_outputs(options, machine, "line\r\n", own, err)) << err.str();
    // "M" and its newline are row 1, the 24 newlines are the empty rows 2 to 25, and the cursor
    // line closes the text.
    EXPECT_EQ(contents(options.screen_path), "M\n" + std::string(24, '\n') + "cursor 2 1\n");
    EXPECT_EQ(contents(options.trace_path), "R 0064 1C x2\n");
    // The length 8 must be given: the literal begins with a zero byte, and without a length the
    // string would end there. The six bytes that flash_in does not cover come out as FF.
    EXPECT_EQ(contents(options.flash_out_path), std::string("\x00\x11\xFF\xFF\xFF\xFF\xFF\xFF", 8));
    EXPECT_EQ(contents(options.stdout_path), "line\r\n");
    EXPECT_EQ(own.str(), "");
}

TEST(SimOutputs, TraceTimesStartEachTraceLine) {
    const std::string dir = folder();
    sim::SimOptions options = small_options();
    options.screen_path = dir + "/screen.txt";
    options.trace_path = dir + "/trace.txt";
    options.trace_times = true;
    sim::Machine machine(options.config);
    machine.bus().read(0x64);
    machine.bus().read(0x64);
    machine.clock().advance_us(1000);
    machine.bus().write(0x64, 0xAD);
    std::ostringstream own;
    std::ostringstream err;
    ASSERT_TRUE(sim::write_outputs(options, machine, "", own, err)) << err.str();
    // Each access takes 1 µs. The two reads fall at 0 and 1 and fold under the first time; the
    // clock then stands at 2, and 1000 more puts the write at 1002.
    EXPECT_EQ(contents(options.trace_path), "0 R 0064 1C x2\n1002 W 0064 AD\n");
}

TEST(SimOutputs, StartTraceWritesTheTraceAsTheRunGoes) {
    const std::string dir = folder();
    sim::SimOptions options = small_options();
    options.screen_path = dir + "/screen.txt";
    options.trace_path = dir + "/trace.txt";
    options.trace_times = true;
    sim::Machine machine(options.config);
    sim::start_trace(options, machine);
    EXPECT_TRUE(std::filesystem::exists(options.trace_path)) << "opened before the run";
    std::string expected;
    // Neighbouring values always differ, even where the byte wraps from FF to 00, so nothing folds
    // and every write gives a line. At 1 µs per write, i is also the time of the access.
    for (int i = 0; i < 100000; ++i) {
        const auto value = static_cast<uint8_t>(i);
        machine.bus().write(0x62, value);
        char line[32];
        std::snprintf(line, sizeof line, "%d W 0062 %02X\n", i, value);
        expected += line;
    }
    // Checked before write_outputs, so these bytes can only come from the run itself. The text is
    // nearly 1.6 million bytes, far more than a stream buffer usually holds back.
    EXPECT_GT(std::filesystem::file_size(options.trace_path), 0u) << "written during the run";
    EXPECT_EQ(machine.bus().trace().size(), 1u) << "only the open entry is kept";
    std::ostringstream own;
    std::ostringstream err;
    ASSERT_TRUE(sim::write_outputs(options, machine, "", own, err)) << err.str();
    // Not EXPECT_EQ: its line diff of two 100,000-line texts would not fit in memory.
    const std::string written = contents(options.trace_path);
    // The form with four iterators stops at the end of the shorter text. If one text is the
    // beginning of the other, the offset equals the shorter length and the two sizes in the
    // message show it.
    const auto differ =
        std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
    EXPECT_TRUE(written == expected)
        << "first difference at byte " << differ.first - written.begin() << " of " << written.size()
        << " (" << expected.size() << " expected)";
}

// The two equal writes are still one open entry when the run ends, so the "x2" line reaches the
// file only because write_outputs finishes the stream.
TEST(SimOutputs, AStreamedTraceEndsAsTheKeptOne) {
    const std::string dir = folder();
    sim::SimOptions options = small_options();
    options.screen_path = dir + "/screen.txt";
    options.trace_path = dir + "/trace.txt";
    sim::Machine machine(options.config);
    sim::start_trace(options, machine);
    machine.bus().read(0x64);
    machine.bus().write(0x64, 0xAD);
    machine.bus().write(0x64, 0xAD);
    std::ostringstream own;
    std::ostringstream err;
    ASSERT_TRUE(sim::write_outputs(options, machine, "", own, err)) << err.str();
    EXPECT_EQ(contents(options.trace_path), "R 0064 1C\nW 0064 AD x2\n");
}

// With no trace path, start_trace leaves neither a stream nor kept entries, so the read is not
// recorded at all.
TEST(SimOutputs, StartTraceWithoutTraceSwitchesTracingOff) {
    sim::SimOptions options = small_options();
    sim::Machine machine(options.config);
    sim::start_trace(options, machine);
    machine.bus().read(0x64);
    EXPECT_TRUE(machine.bus().trace().empty());
    EXPECT_FALSE(machine.bus().streaming_trace());
}

// Separates the two moments a trace can fail: when the file is opened, and later when text is
// written to an open file.
struct TraceFailureCase {
    const char *name;
    const char *trace_file; // under the test's folder, or absolute
    bool streamed;          // the file opened at the start
};

class SimOutputsTraceFailure : public ::testing::TestWithParam<TraceFailureCase> {};

TEST_P(SimOutputsTraceFailure, IsReportedAfterTheRunAndTheOthersStillWritten) {
    const std::string dir = folder();
    sim::SimOptions options = small_options();
    const std::string file = GetParam().trace_file;
    // A name with a leading slash is used as it stands, which lets a case point at a device; other
    // names go under the test's folder.
    options.trace_path = file[0] == '/' ? file : dir + "/" + file;
    options.screen_path = dir + "/screen.txt";
    options.flash_out_path = dir + "/flash.bin";
    sim::Machine machine(options.config);
    sim::start_trace(options, machine);
    EXPECT_EQ(machine.bus().streaming_trace(), GetParam().streamed);
    // These writes do not fold, and at 10 bytes a line they make about 200,000 bytes. The stream
    // therefore meets the full device during the run and must remember the failure until
    // write_outputs.
    for (int i = 0; i < 20000; ++i) {
        machine.bus().write(0x62, static_cast<uint8_t>(i));
    }
    std::ostringstream own;
    std::ostringstream err;
    EXPECT_FALSE(sim::write_outputs(options, machine, "", own, err));
    // The whole text is compared, so the failure must be reported exactly once, however many lines
    // were lost.
    EXPECT_EQ(err.str(), "cannot write \"" + options.trace_path + "\"\n");
    EXPECT_EQ(contents(options.flash_out_path).size(), 8u);
    EXPECT_TRUE(std::filesystem::exists(options.screen_path));
}

// /dev/full is a Linux device that opens normally and refuses each write for lack of space, so its
// case does stream at first.
INSTANTIATE_TEST_SUITE_P(Files, SimOutputsTraceFailure,
                         ::testing::Values(TraceFailureCase{"FolderMissing",
                                                            "no/such/dir/trace.txt", false},
                                           TraceFailureCase{"DiskFull", "/dev/full", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// No port is touched, so the trace has no lines, yet its file must exist because a path was given.
// The flash path is unset and no flash file may appear.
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

// The screen's folder does not exist. The result must be false and the message must name the path,
// but the flash file still has to be complete with its 8 bytes.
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
