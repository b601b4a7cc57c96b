// The switches as the user sees them: a mistake gets its line where the usage would start, the
// help fills one 80x25 screen, and neither touches a port.
#include "tests/support/expectations.h"
#include "tests/support/screens.h"
#include "tests/support/sim_runner.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

struct SwitchCase {
    const char *name;
    std::vector<std::string> tool_args;
    std::vector<std::string> lines; // below the banner
};

const SwitchCase SWITCH_CASES[] = {
    {"Unknown", {"@IMAGE", "/X"}, {"ERROR!! Switch /X is not valid."}},
    {"AsTypedInLowerCase", {"@IMAGE", "/c", "/c"}, {"ERROR!! Switch /c is not valid."}},
    {"Malformed", {"@IMAGE", "/B"}, {"ERROR!! Switch /B is not valid."}},
    {"NotAllowedInItsForm",
     {"@IMAGE", "/V", "/B:OLD.BIN"},
     {"ERROR!! Switch /B:OLD.BIN is not valid."}},
    {"HostPath", {"/dev/zero"}, {"ERROR!! Switch /dev/zero is not valid."}},
    {"SizeWithoutRead", {"/S:64K"}, {"ERROR!! Switch /S:64K is not valid."}},
    {"ReadWithoutSize", {"/R:EC.BIN"}, {"ERROR!! Switch /R needs /S:SIZE."}},
    {"SizeNotAMultipleOf64K", {"/R:EC.BIN", "/S:100K"}, {"ERROR!! Size 100K is not valid."}},
    {"SizeAbove16M", {"/R:EC.BIN", "/S:17M"}, {"ERROR!! Size 17M is not valid."}},
    {"SwitchBeforeCount", {"/Q", "A", "B", "C"}, {"ERROR!! Switch /Q is not valid."}},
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
        bool created = true;
        run_file(run, "EC.BIN", &created);
        EXPECT_FALSE(created);
    }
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
