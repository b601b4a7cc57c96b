// Start-up: usage, the port pair and its probes, the image file check, as the user sees them.
#include "platform/sim/sim_run.h"
#include "sim/machine.h"
#include "tests/support/expectations.h"
#include "tests/support/screens.h"
#include "tests/support/sim_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace testsupport;

namespace {

// The rows that a run shows before its first check can fail. Callers add the error row with
// another concat.
std::vector<std::string> start_rows(const std::string &file_name, const std::string &port_line) {
    return concat(BANNER_ROWS, {"Input Filename: " + file_name, port_line});
}

// Puts direction and port in one string, such as "R 0062;R 0066;", so one comparison covers
// number, order and kind of accesses. The values are left out; a test that needs them reads the
// trace itself.
std::string trace_summary(const std::vector<TraceLine> &trace) {
    std::string text;
    char line[32];
    for (const TraceLine &entry : trace) {
        std::snprintf(line, sizeof line, "%c %04X;", entry.direction, entry.port);
        text += line;
    }
    return text;
}

TEST(Usage, WrongArgumentCountPrintsBannerAndUsageAndTouchesNoPort) {
    // One count below and one above what is accepted: an image name, and an option after it. The
    // counts leave out the program's name.
    const std::vector<std::vector<std::string>> argument_lists = {{}, {"A.BIN", "1", "extra"}};
    for (const std::vector<std::string> &arguments : argument_lists) {
        SCOPED_TRACE(arguments.size());
        SimRun run;
        run.tool_args = arguments;
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.screen, screen_of(concat(BANNER_ROWS, USAGE_ROWS), 1, 11));
        EXPECT_TRUE(result.trace.empty());
    }
}

// The same rows as on the screen, with the same status, but as a stream in which the line ends can
// be seen.
TEST(Usage, RedirectedOutputCarriesCrLfLineEnds) {
    SimRun run;
    run.tool_args = {};
    run.redirect_stdout = true;
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.stdout_text, crlf_lines(concat(BANNER_ROWS, USAGE_ROWS)));
    // Standard output left the screen alone: it was only cleared.
    EXPECT_EQ(result.screen, screen_of({}, 1, 1));
}

// One start-up against a simulated machine. The options shape the machine, and tool_args is what
// the user types.
struct ProbeCase {
    const char *name;
    std::vector<std::string> options;
    std::vector<std::string> tool_args;
    std::string port_line;
    std::string error_line; // "" when the run gets past the probes
    std::string probes;     // the accesses of the start-up, in order
};

// The data port is read before the command port, while the error line names the command port
// first. Port 0x64 is read once the EC's pair has answered, so it appears in the --no-kbc cases
// alone. An EC at pair 2 is not searched for: without an option the tool tries 0x62/0x66 and
// stops. The error line prints its hex digits in capitals, the "Use port" line in small letters.
const ProbeCase PROBE_CASES[] = {
    {"NoEcDefaultPair",
     {"--no-ec"},
     {"@IMAGE"},
     "Use port: 0x62/0x66",
     "ERROR!! Port 0x66 0x62 does not open.",
     "R 0062;R 0066;"},
    {"NoEcOption1",
     {"--no-ec"},
     {"@IMAGE", "1"},
     "Use port: 0x68/0x6c",
     "ERROR!! Port 0x6C 0x68 does not open.",
     "R 0068;R 006C;"},
    {"NoEcOption2",
     {"--no-ec"},
     {"@IMAGE", "2"},
     "Use port: 0x299/0x29a",
     "ERROR!! Port 0x29A 0x299 does not open.",
     "R 0299;R 029A;"},
    {"EcAtOtherPair",
     {"--ec-pair", "2"},
     {"@IMAGE"},
     "Use port: 0x62/0x66",
     "ERROR!! Port 0x66 0x62 does not open.",
     "R 0062;R 0066;"},
    {"NoKbc",
     {"--no-kbc"},
     {"@IMAGE"},
     "Use port: 0x62/0x66",
     "ERROR!! Port 60/64 does not open.",
     "R 0062;R 0066;R 0064;"},
    {"NoKbcEcAtPair1",
     {"--no-kbc", "--ec-pair", "1"},
     {"@IMAGE", "1"},
     "Use port: 0x68/0x6c",
     "ERROR!! Port 60/64 does not open.",
     "R 0068;R 006C;R 0064;"},
};

// GoogleTest finds this through the type's namespace and prints the name in a failure, where it
// would otherwise dump the struct's bytes.
void PrintTo(const ProbeCase &c, std::ostream *out) {
    *out << c.name;
}

// Empty: it just ties the parameter type to the tests. The plain TEST of the same name further
// down does not clash with it, because this suite is registered under its instantiation's prefix,
// as Ports/StartupProbe.
class StartupProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(StartupProbe, ReportsThePortThatDoesNotAnswerBeforeWritingAnything) {
    const ProbeCase &c = GetParam();
    SimRun run;
    run.options = c.options;
    run.tool_args = c.tool_args;
    run.write_image = false; // the probes come first: a missing file is not reported
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.screen,
              screen_of(concat(start_rows(result.image_path, c.port_line), {c.error_line}), 1, 10));
    // The exact list also proves that nothing was written, since a write would add a "W" entry.
    EXPECT_EQ(trace_summary(result.trace), c.probes);
}

INSTANTIATE_TEST_SUITE_P(Ports, StartupProbe, ::testing::ValuesIn(PROBE_CASES),
                         [](const ::testing::TestParamInfo<ProbeCase> &info) {
                             // GoogleTest takes letters, digits and underscores here and wants
                             // each name once, so a new case needs a unique name of that kind.
                             return std::string(info.param.name);
                         });

TEST(StartupProbe, CommandPortThatAnswersIsReadAfterTheDroppedDataByte) {
    SimRun run;
    // With both controllers present, the missing image is what ends the run, right after the three
    // probes.
    run.write_image = false;
    SimResult result = run_sim(run);
    ASSERT_EQ(result.status, 2);
    // Must hold before the entries are indexed below.
    ASSERT_EQ(result.trace.size(), 3u);
    EXPECT_EQ(trace_summary(result.trace), "R 0062;R 0066;R 0064;");
    // 0xFF is what a port with nothing behind it reads as, so another value is what lets the run
    // go on to port 0x64.
    EXPECT_NE(result.trace[1].value, 0xFF);
    EXPECT_EQ(result.trace[2].value, 0x1C); // the 8042's idle status
}

TEST(ImageFile, MissingFileIsNamedAsTypedAfterTheProbes) {
    struct Case {
        const char *name;
        bool make_directory;
    };
    // The percent signs show that the name is printed as text: used as a format, %s and %X would
    // be replaced or read arguments that are not there. A directory gets the same line as a
    // missing file.
    const Case cases[] = {{"NO%sSUCH%X.BIN", false}, {"A_DIRECTORY", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.name;
        SimRun run;
        // Set before run_folder is called, so that the directory is made in the folder this run
        // uses.
        run.run_name = c.name;
        if (c.make_directory) {
            std::filesystem::create_directories(run_folder(run) + "/" + path);
        }
        // A relative name, which the screen must repeat exactly as given.
        run.tool_args = {path};
        run.write_image = false;
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.screen, screen_of(concat(start_rows(path, "Use port: 0x62/0x66"),
                                                  {"ERROR!! File " + path + " does not exist."}),
                                           1, 10));
        EXPECT_EQ(trace_summary(result.trace), "R 0062;R 0066;R 0064;");
    }
}

// Reading a device could wait for a key that no longer comes, or never end.
TEST(ImageFile, ADeviceOrFifoIsRefusedRightAfterTheOpen) {
    // Two devices and a FIFO: one that never ends, one that is empty at once, and one with no
    // writer, on which an ordinary blocking open for reading would wait.
    const std::vector<std::string> names = {"/dev/zero", "/dev/null", "FIFO.BIN"};
    for (const std::string &device : names) {
        SCOPED_TRACE(device);
        SimRun run;
        // substr(5) drops "/dev/", leaving "zero" or "null", a run name without a slash in it.
        run.run_name = device == "FIFO.BIN" ? "fifo" : device.substr(5);
        run.write_image = false;
        // Relative to the run's folder: an argument that begins with "/" is a switch.
        const std::string name = device == "FIFO.BIN"
                                     ? device
                                     : std::filesystem::relative(device, run_folder(run)).string();
        run.tool_args = {name};
        if (name == "FIFO.BIN") {
            const std::string fifo = run_folder(run) + "/" + name;
            // A FIFO left by an earlier run would make mkfifo fail, because it does not replace an
            // existing file.
            std::filesystem::remove(fifo);
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        }
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.screen,
                  screen_of(concat(start_rows(name, "Use port: 0x62/0x66"),
                                   {"ERROR!! File " + name + " is not a disk file."}),
                            1, 10));
        // The three reads show that the refusal comes after the probes and before anything is
        // written.
        EXPECT_EQ(trace_summary(result.trace), "R 0062;R 0066;R 0064;");
    }
}

TEST(ImageFile, TooLargeForOneByteBlockNumbersIsRefusedBeforeAnythingIsSent) {
    // 256 blocks and half of one more: the stop rule would write block 256 as block 0.
    const uintmax_t first_refused = 256u * 65536u + 32768u;
    SimRun run;
    run.write_image = false;
    const std::string path = "IMAGE.BIN";
    const std::string file = run_folder(run) + "/" + path;
    write_file(file, {});
    // Growing an empty file to this size fills it with zeros and spares the test a 16 MiB buffer.
    std::filesystem::resize_file(file, first_refused);
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.screen, screen_of(concat(start_rows(path, "Use port: 0x62/0x66"),
                                              {"ERROR!! File " + path + " is larger than 16 MiB."}),
                                       1, 10));
    EXPECT_EQ(trace_summary(result.trace), "R 0062;R 0066;R 0064;");

    // One byte less passes the check; the missing memory then ends the run before anything is sent.
    std::filesystem::resize_file(file, first_refused - 1);
    run.options = {"--fault", "no-memory:1"};
    result = run_sim(run);
    EXPECT_EQ(result.status, 2);
    // This run gets further than the refused one, so its error stands lower on the screen. One row
    // is compared, not the whole screen.
    EXPECT_EQ(result.screen[13], "ERROR!! Not enough memory.");
    // The counts are unsigned, so a sum of zero means that neither port was written.
    EXPECT_EQ(count_accesses(result.trace, 'W', 0x66) + count_accesses(result.trace, 'W', 0x64),
              0u);
}

// The whole image is read once before the 8042 or the EC is sent anything, so a bad sector never
// leaves the EC with a mix of old and new blocks.
TEST(ImageFile, ReadErrorBeforeAnythingIsSentEndsTheRunThere) {
    // The size decides which blocks exist, and the fault names the block that cannot be read. With
    // 2 * 65536 + 100 bytes, block 2 is a tail of 100 bytes, well short of the half block that
    // would get it written.
    struct Case {
        const char *fault;
        size_t size;
    };
    // Block 2 lies past what the stop rule writes (two blocks), but it is read all the same.
    const Case cases[] = {
        {"read-error:0", 65536}, {"read-error:1:1", 3 * 65536}, {"read-error:2", 2 * 65536 + 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        // Each fault gets a run of its own name. The 0x5A fill makes every block one that would
        // need programming.
        SimRun run = flash_run(std::vector<uint8_t>(c.size, 0x5A), {"--fault", c.fault}, c.fault);
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.screen, screen_of(concat(start_rows("IMAGE.BIN", "Use port: 0x62/0x66"),
                                                  {"ERROR!! File IMAGE.BIN read error."}),
                                           1, 10));
        // The failing read leaves no trace at the ports: the list ends with the probes, as it does
        // for a missing file.
        EXPECT_EQ(trace_summary(result.trace), "R 0062;R 0066;R 0064;");
    }
}

// Where the platform reads the image whole into memory (MORVI.EFI), one that does not fit is no
// read error: the memory line, before the backup is created and before anything is sent.
TEST(ImageFile, AnImageThatDoesNotFitInMemoryIsRefusedBeforeAnythingIsSent) {
    sim::MachineConfig config = config_with({});
    // Set before the machine is built from this configuration.
    config.image_short_of_memory = true;
    sim::Machine machine(config);
    const std::string folder = test_folder();
    // Made relative because an argument that begins with "/" is taken as a switch.
    const std::string image = path_from_here(folder + "/IMAGE.BIN");
    const std::string backup = path_from_here(folder + "/OLD.BIN");
    write_file(image, pattern_image(2 * BLOCK));
    sim::SimRun run = sim::run_morvi(machine, {"MORVI.EXE", image, "/B:" + backup}, true);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_TRUE(ends_with(run.stdout_text, "Use port: 0x62/0x66\r\nERROR!! Not enough memory.\r\n"))
        << run.stdout_text;
    EXPECT_EQ(trace_summary(trace_of(machine)), "R 0062;R 0066;R 0064;");
    // The backup is named on the command line, so a missing file shows that the run ended before
    // creating it.
    EXPECT_FALSE(std::filesystem::exists(backup));
    EXPECT_EQ(run.files_left_open, 0);
}

// The name labels the test, and the text is the option exactly as typed, blanks and signs
// included.
struct OptionCase {
    const char *name;
    const char *text;
    const char *port_line;
    const char *error_line;
};

// With no EC anywhere the error line names the pair that the option text selected.
const OptionCase OPTION_CASES[] = {
    {"One", "1", "Use port: 0x68/0x6c", "ERROR!! Port 0x6C 0x68 does not open."},
    {"Two", "2", "Use port: 0x299/0x29a", "ERROR!! Port 0x29A 0x299 does not open."},
    {"Zero", "0", "Use port: 0x62/0x66", "ERROR!! Port 0x66 0x62 does not open."},
    {"Three", "3", "Use port: 0x62/0x66", "ERROR!! Port 0x66 0x62 does not open."},
    {"MinusOne", "-1", "Use port: 0x62/0x66", "ERROR!! Port 0x66 0x62 does not open."},
    {"Letters", "abc", "Use port: 0x62/0x66", "ERROR!! Port 0x66 0x62 does not open."},
    {"Empty", "", "Use port: 0x62/0x66", "ERROR!! Port 0x66 0x62 does not open."},
    {"PlusTwo", "+2", "Use port: 0x299/0x29a", "ERROR!! Port 0x29A 0x299 does not open."},
    {"TwoX", "2x", "Use port: 0x299/0x29a", "ERROR!! Port 0x29A 0x299 does not open."},
    {"TwoPointFive", "2.5", "Use port: 0x299/0x29a", "ERROR!! Port 0x29A 0x299 does not open."},
    {"BlanksTwo", "  2", "Use port: 0x299/0x29a", "ERROR!! Port 0x29A 0x299 does not open."},
    {"Wraps65537", "65537", "Use port: 0x68/0x6c", "ERROR!! Port 0x6C 0x68 does not open."},
    {"WrapsMinus65534", "-65534", "Use port: 0x299/0x29a",
     "ERROR!! Port 0x29A 0x299 does not open."},
    {"FortyDigits", "1234567890123456789012345678901234567890", "Use port: 0x62/0x66",
     "ERROR!! Port 0x66 0x62 does not open."},
};

// The quotes make an empty text and leading blanks visible in a failure message.
void PrintTo(const OptionCase &c, std::ostream *out) {
    *out << '"' << c.text << '"';
}

// Empty, as for the probes: it gives the tests their parameter type.
class InterfaceOption : public ::testing::TestWithParam<OptionCase> {};

// The option is read as a leading number: blanks and a sign may come first, and reading stops at
// the first other character, so "2x" and "2.5" give 2. The number wraps at 65536: 65537 becomes 1
// and -65534 becomes 2. Results other than 1 and 2 use the default pair. The whole screen is
// compared, so a complaint about an odd option would fail the test.
TEST_P(InterfaceOption, SelectsThePortPairSilently) {
    const OptionCase &c = GetParam();
    SimRun run;
    // Without an EC the run stops at the first probe, and both the port line and the error line
    // show which pair was chosen.
    run.options = {"--no-ec"};
    run.tool_args = {"@IMAGE", c.text};
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.screen,
              screen_of(concat(start_rows(result.image_path, c.port_line), {c.error_line}), 1, 10));
}

INSTANTIATE_TEST_SUITE_P(Texts, InterfaceOption, ::testing::ValuesIn(OPTION_CASES),
                         [](const ::testing::TestParamInfo<OptionCase> &info) {
                             // Texts such as "+2" or "" are not valid test names, which is why
                             // each case carries a separate one.
                             return std::string(info.param.name);
                         });

} // namespace
