// /I: the flash identity byte and its maker, with the set-up and teardown of a flash and no
// block request.
#include "tests/support/expectations.h"
#include "tests/support/screens.h"
#include "tests/support/sim_runner.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Comes last on the screen of a run that got through its teardown; in the row with the stuck
// keyboard enable, the error follows it.
const char POWER_LINE[] = "Please remove all power source to reset EC.";

struct MakerCase {
    const char *flash_id;
    const char *line;
};

// The byte is printed without a leading zero, so 0x01 appears as 0x1 and 0x00 as 0x0. 0xBE lies
// right beside the known 0xBF and must still be an unknown maker, as must the extremes 0x00 and
// 0xFF.
const MakerCase MAKER_CASES[] = {
    {"0xEF", "Flash ID: 0xEF (Winbond)"},       {"0xC2", "Flash ID: 0xC2 (Macronix)"},
    {"0xBF", "Flash ID: 0xBF (SST)"},           {"0xC8", "Flash ID: 0xC8 (GigaDevice)"},
    {"0x1F", "Flash ID: 0x1F (Adesto)"},        {"0x20", "Flash ID: 0x20 (Micron)"},
    {"0x9D", "Flash ID: 0x9D (ISSI)"},          {"0x01", "Flash ID: 0x1 (Infineon)"},
    {"0x1C", "Flash ID: 0x1C (EON)"},           {"0x37", "Flash ID: 0x37 (AMIC)"},
    {"0x8C", "Flash ID: 0x8C (ESMT)"},          {"0x85", "Flash ID: 0x85 (Puya)"},
    {"0x00", "Flash ID: 0x0 (unknown maker)"},  {"0xFF", "Flash ID: 0xFF (unknown maker)"},
    {"0xBE", "Flash ID: 0xBE (unknown maker)"},
};

TEST(Identify, PrintsTheIdentityByteAndItsMaker) {
    for (const MakerCase &c : MAKER_CASES) {
        SCOPED_TRACE(c.flash_id);
        SimRun run = flash_run({}, {"--flash-id", c.flash_id}, c.flash_id);
        // /I works without an image, so none is written and the empty one given to flash_run is
        // not used.
        run.write_image = false;
        run.tool_args = {"/I"};
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 0);
        // The last number follows the rule in FailuresFollowThePortLine, 8 plus the lines below
        // the port line: the identity, SMBIOS and power lines make 11.
        EXPECT_EQ(result.screen, screen_of(concat(BANNER_ROWS, {"Use port: 0x62/0x66", c.line,
                                                                NO_SMBIOS_LINE, POWER_LINE}),
                                           1, 11));
    }
}

// Also covers the switch in lower case and the second interface, whose command port is 0x29A and
// data port 0x299.
TEST(Identify, SendsOnlyEnterIdentityAndLeaveWithTheKeyboardOffAsForAFlash) {
    SimRun run = flash_run({}, {"--ec-pair", "2"});
    run.write_image = false;
    run.tool_args = {"/i", "2"};
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 0);
    // Comparing the whole list rules out any further request, and fixes the order: the identity is
    // asked for between enter and leave.
    EXPECT_EQ(command_bytes(result.trace, 0x29A),
              (std::vector<uint8_t>{REQUEST_ENTER, REQUEST_READ_ID, REQUEST_LEAVE}));
    EXPECT_EQ(trace_lines(result.trace, KBC_AND_PIC_PORTS), KEYBOARD_OFF_AND_ON);
    // The probe's read, then the identity byte.
    EXPECT_EQ(count_accesses(result.trace, 'R', 0x299), 2u);
    EXPECT_EQ(result.screen,
              screen_of(concat(BANNER_ROWS, {"Use port: 0x299/0x29a", "Flash ID: 0xEF (Winbond)",
                                             NO_SMBIOS_LINE, POWER_LINE}),
                        1, 11));
}

// A failing /I run, with the requests that had already reached the EC when it failed.
struct IdentifyFailure {
    const char *name;
    std::vector<std::string> options;
    std::vector<std::string> lines; // below the port line
    int status;
    std::vector<uint8_t> requests;
};

// The requests show how far each run got. With the disable refused or no EC present nothing is
// sent, when the identity does not come no leave follows, and when the enable is refused the
// session is already over, so the identity has been printed and the exit status is 3 instead of 2.
const IdentifyFailure IDENTIFY_FAILURES[] = {
    {"IdentityNeverComes",
     {"--fault", "silent:id"},
     {"ERROR!! EC does not respond."},
     3,
     {REQUEST_ENTER, REQUEST_READ_ID}},
    {"KbcNeverTakesDisable",
     {"--fault", "kbc-stuck:1"},
     {"ERROR!! Port 60/64 does not respond."},
     2,
     {}},
    {"KbcNeverTakesEnable",
     {"--fault", "kbc-stuck:2"},
     {"Flash ID: 0xEF (Winbond)", NO_SMBIOS_LINE, POWER_LINE,
      "ERROR!! Port 60/64 does not respond."},
     3,
     {REQUEST_ENTER, REQUEST_READ_ID, REQUEST_LEAVE}},
    {"NoEc", {"--no-ec"}, {"ERROR!! Port 0x66 0x62 does not open."}, 2, {}},
};

TEST(Identify, FailuresFollowThePortLine) {
    for (const IdentifyFailure &c : IDENTIFY_FAILURES) {
        SCOPED_TRACE(c.name);
        SimRun run = flash_run({}, c.options, c.name);
        run.write_image = false;
        run.tool_args = {"/I"};
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, c.status);
        // One error line gives 8 + 1 = 9; the stuck enable has four lines and gives 12. A row with
        // more lines needs no other change.
        EXPECT_EQ(result.screen,
                  screen_of(concat(concat(BANNER_ROWS, {"Use port: 0x62/0x66"}), c.lines), 1,
                            8 + static_cast<int>(c.lines.size())));
        // For rows that expect no requests this compares with an empty list, so a single stray
        // byte on the command port fails the test.
        EXPECT_EQ(command_bytes(result.trace, 0x66), c.requests);
    }
}

} // namespace
