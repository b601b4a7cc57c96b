// /I's machine line: the SMBIOS System Information that morvi-sim's table names, read without a
// port access, and a table that is not there or malformed.
#include "platform/sim/sim_run.h"
#include "tests/support/expectations.h"
#include "tests/support/screens.h"
#include "tests/support/sim_runner.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const char POWER_LINE[] = "Please remove all power source to reset EC.";
const std::string LONG_64(64, 'M');
std::string long_serial() {
    std::string serial;
    while (serial.size() < 64) {
        serial += "AB";
    }
    return serial;
}
const std::string LONG_SERIAL = long_serial();

struct MachineCase {
    const char *name;
    // Three fields split at the colons: the first two are printed side by side, the third after
    // "serial". A field that is empty or all blanks prints as (none), while blanks inside a field
    // are kept, as in "8HX2  Q3". The word none alone stands for no table at all, unlike "::",
    // which is a table with three empty strings.
    std::string smbios; // --smbios's value
    std::string line;
};

const MachineCase MACHINE_CASES[] = {
    {"AllThree", "LENOVO:20XW00ABUS:PF12345A", "Machine: LENOVO 20XW00ABUS, serial PF12345A"},
    {"BlanksInside", "Dell Inc.:Latitude 5400:8HX2  Q3",
     "Machine: Dell Inc. Latitude 5400, serial 8HX2  Q3"},
    {"NoSerial", "Dell Inc.:Latitude 5400:", "Machine: Dell Inc. Latitude 5400, serial (none)"},
    {"BlankSerial", "ACME:X1:   ", "Machine: ACME X1, serial (none)"},
    {"NoStringAtAll", "::", "Machine: (none) (none), serial (none)"},
    {"LongestStrings", LONG_64 + ":" + LONG_64 + ":" + LONG_SERIAL,
     "Machine: " + LONG_64 + " " + LONG_64 + ", serial " + LONG_SERIAL},
    // Trailing blanks are no part of a string.
    {"TrailingBlanks", "ACME  :X1 :PF12345A   ", "Machine: ACME X1, serial PF12345A"},
    // Serial numbers that name no unit: placeholders, ignoring case and blanks, and one
    // character repeated.
    {"PlaceholderOem", "ACME:X1:To Be Filled By O.E.M.", "Machine: ACME X1, serial (none)"},
    {"PlaceholderCaseAndBlanks", "ACME:X1:defaultstring", "Machine: ACME X1, serial (none)"},
    {"PlaceholderNotApplicable", "ACME:X1:N/A", "Machine: ACME X1, serial (none)"},
    {"PlaceholderDigits", "ACME:X1:0123456789", "Machine: ACME X1, serial (none)"},
    {"OneCharacterRepeated", "ACME:X1:00000000", "Machine: ACME X1, serial (none)"},
    {"NotAPlaceholder", "ACME:X1:0123456780", "Machine: ACME X1, serial 0123456780"},
    {"None", "none", NO_SMBIOS_LINE},
};

// Redirected, so that a line longer than the screen is compared whole.
TEST(MachineLine, NamesWhatTheTableNamesBetweenFlashIdAndPower) {
    for (const MachineCase &c : MACHINE_CASES) {
        SCOPED_TRACE(c.name);
        SimRun run = flash_run({}, {"--smbios", c.smbios}, c.name);
        run.write_image = false;
        run.redirect_stdout = true;
        run.tool_args = {"/I"};
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.stdout_text,
                  crlf_lines(concat(BANNER_ROWS, {"Use port: 0x62/0x66", "Flash ID: 0xEF (Winbond)",
                                                  c.line, POWER_LINE})));
    }
}

TEST(MachineLine, ReadingTheTableTouchesNoPort) {
    SimRun named = flash_run({}, {"--smbios", "LENOVO:20XW00ABUS:PF12345A"}, "named");
    named.write_image = false;
    named.tool_args = {"/I"};
    // A copy with the option cleared and another run name, so a difference between the two traces
    // could come only from the table.
    SimRun none = named;
    none.options = {};
    none.run_name = "none";
    const SimResult with_table = run_sim(named);
    const SimResult without = run_sim(none);
    EXPECT_EQ(with_table.status, 0);
    EXPECT_EQ(trace_lines(with_table.trace), trace_lines(without.trace));
    // Equal traces alone would also pass if both runs had stopped early; this pins that the
    // identity was really asked for and the EC told to leave.
    EXPECT_EQ(command_bytes(with_table.trace, 0x66),
              (std::vector<uint8_t>{REQUEST_ENTER, REQUEST_READ_ID, REQUEST_LEAVE}));
}

// A table cut inside the System Information's strings is no SMBIOS, not a guess.
TEST(MachineLine, AMalformedTableIsNoSmbios) {
    sim::MachineConfig config = config_with({});
    config.smbios = sim::SmbiosStrings{true, "LENOVO", "20XW00ABUS", "PF12345A"};
    // The whole table goes first with the same strings, which shows that they do give a machine
    // line and that the malformed flag alone takes it away.
    for (bool malformed : {false, true}) {
        SCOPED_TRACE(malformed ? "malformed" : "whole");
        config.smbios_malformed = malformed;
        sim::Machine machine(config);
        const sim::SimRun run = sim::run_morvi(machine, {"MORVI.EXE", "/I"}, true);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.stdout_text,
                  crlf_lines(concat(
                      BANNER_ROWS,
                      {"Use port: 0x62/0x66", "Flash ID: 0xEF (Winbond)",
                       malformed ? NO_SMBIOS_LINE : "Machine: LENOVO 20XW00ABUS, serial PF12345A",
                       POWER_LINE})));
    }
}

// The identity read that runs out ends the run before the body: no machine line.
TEST(MachineLine, IsNotPrintedWhenTheEcNeverGivesItsIdentity) {
    // The table given here is a good one, so the missing machine line is due to the run ending,
    // not to a lack of strings. The error follows the port line directly: the flash ID and power
    // lines are gone too.
    SimRun run = flash_run({}, {"--smbios", "LENOVO:20XW00ABUS:PF12345A", "--fault", "silent:id"});
    run.write_image = false;
    run.redirect_stdout = true;
    run.tool_args = {"/I"};
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(
        result.stdout_text,
        crlf_lines(concat(BANNER_ROWS, {"Use port: 0x62/0x66", "ERROR!! EC does not respond."})));
}

} // namespace
