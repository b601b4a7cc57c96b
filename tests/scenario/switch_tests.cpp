// The switches as the user sees them: a mistake gets its line where the usage would start, the
// help fills one 80x25 screen, and neither touches a port.
#include "tests/support/expectations.h"
#include "tests/support/screens.h"
#include "tests/support/sim_runner.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Runs the tool in the simulator with one argument list per case and compares its exit status, its
// screen or redirected text, and its port trace or flash. A run is built first, its tool_args are
// then replaced, and run_sim hands back the result that the checks read. Rejected switches end
// with status 1, an argument taken for an unusable path with 2, help and a finished flash with 0.
// The banner takes 6 rows, so a cursor expected below N further lines stands on row 7 + N.
struct SwitchCase {
    const char *name;
    std::vector<std::string> tool_args;
    std::vector<std::string> lines; // below the banner
};

// The first bad switch gets the only line: "/c" given twice is told once, and in "/C /c A B C" it
// wins over the surplus arguments. 100K falls between 64K and 128K.
const SwitchCase SWITCH_CASES[] = {
    {"AsTypedInLowerCase", {"@IMAGE", "/c", "/c"}, {"ERROR!! Switch /c is not valid."}},
    {"NotAllowedInItsForm",
     {"@IMAGE", "/V", "/B:OLD.BIN"},
     {"ERROR!! Switch /B:OLD.BIN is not valid."}},
    {"SizeWithoutRead", {"/S:64K"}, {"ERROR!! Switch /S:64K is not valid."}},
    {"ReadWithoutSize", {"/R:EC.BIN"}, {"ERROR!! Switch /R needs /S:SIZE."}},
    {"SizeNotAMultipleOf64K", {"/R:EC.BIN", "/S:100K"}, {"ERROR!! Size 100K is not valid."}},
    {"SizeAbove16M", {"/R:EC.BIN", "/S:17M"}, {"ERROR!! Size 17M is not valid."}},
    {"SwitchBeforeCount", {"/C", "/c", "A", "B", "C"}, {"ERROR!! Switch /c is not valid."}},
    {"VerifyWithoutImage", {"/V"}, USAGE_ROWS},
    {"IdentifyWithTwoOptions", {"/I", "1", "2"}, USAGE_ROWS},
    {"ReadWithAnImage", {"/R:EC.BIN", "/S:64K", "@IMAGE", "1"}, USAGE_ROWS},
    {"HelpWithAnArgument", {"/?", "@IMAGE"}, USAGE_ROWS},
};

TEST(Switches, AMistakeIsToldWhereTheUsageWouldStartBeforeAnyPortIsRead) {
    for (const SwitchCase &c : SWITCH_CASES) {
        SCOPED_TRACE(c.name);
        SimRun run = flash_run(pattern_image(BLOCK), {}, c.name);
        run.tool_args = c.tool_args;
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.screen,
                  screen_of(concat(BANNER_ROWS, c.lines), 1, 7 + static_cast<int>(c.lines.size())));
        EXPECT_TRUE(result.trace.empty());
        // Starts as true, so the check below fails unless run_file clears it: a refused /R must
        // leave no EC.BIN behind.
        bool created = true;
        run_file(run, "EC.BIN", &created);
        EXPECT_FALSE(created);
    }
}

// On the host an argument that has no switch's form is a path, however it begins: MORVI.EXE's
// unknown and malformed switches (the DOSBox tests) are file names here.
struct HostPathCase {
    const char *name;
    std::vector<std::string> tool_args;
    std::string last_line;
};

const HostPathCase HOST_PATH_CASES[] = {
    {"UnknownLetter", {"/X"}, "ERROR!! File /X does not exist."},
    {"SwitchLetterWithoutItsValue", {"/B"}, "ERROR!! File /B does not exist."},
    {"Device", {"/dev/zero"}, "ERROR!! File /dev/zero is not a disk file."},
};

// These runs get past the switch check, so they print the name as typed and the port line before
// failing with status 2 instead of 1.
TEST(HostPaths, AnArgumentWithoutASwitchsFormIsAFileName) {
    for (const HostPathCase &c : HOST_PATH_CASES) {
        SCOPED_TRACE(c.name);
        SimRun run = flash_run(pattern_image(BLOCK), {}, c.name);
        run.tool_args = c.tool_args;
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.screen,
                  screen_of(concat(BANNER_ROWS, {"Input Filename: " + c.tool_args[0],
                                                 "Use port: 0x62/0x66", c.last_line}),
                            1, 10));
    }
}

TEST(HostPaths, AnImageNamedByItsAbsolutePathIsFlashed) {
    SimRun run = flash_run(pattern_image(BLOCK), {}, "absolute");
    // The folder in this path must match the name given to flash_run, or the tool is pointed at an
    // image that was not written there.
    const std::string image_path = test_folder() + "/absolute/IMAGE.BIN";
    // The leading slash is the point of the test: it is also how a switch begins.
    ASSERT_EQ(image_path[0], '/');
    run.tool_args = {image_path, "/C"};
    run.redirect_stdout = true;
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(
        result.stdout_text,
        crlf_lines(concat(BANNER_ROWS, {"Input Filename: " + image_path, "Use port: 0x62/0x66",
                                        "EC rom flash ok. Please remove all power source "
                                        "to reset EC."})));
    // One block was written, so the flash must hold the image in block 0 and 0xFF everywhere after
    // it.
    EXPECT_EQ(result.flash, flashed(run.image, 1, result.flash.size()));
}

TEST(Help, FillsOneScreenBelowTheBannerAndTouchesNoPort) {
    SimRun run;
    run.tool_args = {"/?"};
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 0);
    // The cursor ends on row 24: the prompt after it scrolls nothing away.
    EXPECT_EQ(result.screen, screen_of(concat(BANNER_ROWS, HELP_ROWS), 1, 24));
    EXPECT_TRUE(result.trace.empty());
}

TEST(Help, RedirectedCarriesTheSameLinesWithCrLf) {
    SimRun run;
    run.tool_args = {"/?"};
    run.redirect_stdout = true;
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.stdout_text, crlf_lines(concat(BANNER_ROWS, HELP_ROWS)));
    EXPECT_TRUE(result.trace.empty());
}

} // namespace
