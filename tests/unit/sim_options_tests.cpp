// The command line of morvi-sim and vpc: each option, bad values, where the tool's own command
// line begins, and what vpc can hand to DOS.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sim/options.h"
#include "tests/support/test_folder.h"

namespace {

struct Parsed {
    sim::ParseResult result;
    sim::SimOptions options;
    std::string out;
    std::string err;
};

Parsed parse(std::vector<std::string> arguments, sim::Program program = sim::Program::MorviSim) {
    arguments.insert(arguments.begin(), program == sim::Program::Vpc ? "vpc" : "morvi-sim");
    std::vector<const char *> argv;
    for (const std::string &argument : arguments) {
        argv.push_back(argument.c_str());
    }
    Parsed parsed{};
    std::ostringstream out;
    std::ostringstream err;
    parsed.result = sim::parse_options(static_cast<int>(argv.size()), argv.data(), program,
                                       parsed.options, out, err);
    parsed.out = out.str();
    parsed.err = err.str();
    return parsed;
}

std::string temp_path(const std::string &name) {
    return testsupport::fresh_test_folder(MORVI_TEST_TMP) + "/" + name;
}

TEST(SimOptionsDefaults, MatchTheCommandLineTable) {
    const Parsed parsed = parse({"--", "IMAGE.BIN"});
    ASSERT_TRUE(parsed.result.run);
    const sim::MachineConfig &config = parsed.options.config;
    EXPECT_EQ(config.ec_pair, 0);
    EXPECT_FALSE(config.no_ec);
    EXPECT_FALSE(config.no_kbc);
    EXPECT_EQ(config.flash_size, 16777216u);
    EXPECT_EQ(config.flash_id, 0xEF);
    EXPECT_TRUE(config.flash_in.empty());
    EXPECT_EQ(config.ec_latency, 1u);
    EXPECT_EQ(config.erase_latency, 100u);
    EXPECT_TRUE(config.faults.empty());
    EXPECT_EQ(config.screen_columns, 80);
    EXPECT_EQ(config.screen_rows, 25);
    EXPECT_TRUE(parsed.options.stdout_path.empty());
    EXPECT_FALSE(parsed.options.live);
    EXPECT_EQ(parsed.options.tool_arguments, std::vector<std::string>{"IMAGE.BIN"});
    EXPECT_EQ(parsed.err, "");
}

struct OptionCase {
    const char *name;
    std::vector<std::string> arguments;
    sim::Program program;
    std::function<void(const sim::SimOptions &)> check;
};

class SimOptionsEach : public ::testing::TestWithParam<OptionCase> {};

TEST_P(SimOptionsEach, SetsItsField) {
    std::vector<std::string> arguments = GetParam().arguments;
    arguments.push_back("--");
    arguments.push_back("X");
    const Parsed parsed = parse(arguments, GetParam().program);
    ASSERT_TRUE(parsed.result.run) << parsed.err;
    GetParam().check(parsed.options);
    EXPECT_EQ(parsed.options.tool_arguments, std::vector<std::string>{"X"});
}

using sim::Program;
using Options = const sim::SimOptions &;

const OptionCase OPTION_CASES[] = {
    {"EcPair",
     {"--ec-pair", "2"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.config.ec_pair, 2); }},
    {"FlashSize",
     {"--flash-size", "1048576"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.config.flash_size, 1048576u); }},
    {"FlashSizeHex",
     {"--flash-size=0x20000"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.config.flash_size, 0x20000u); }},
    {"FlashIdHex",
     {"--flash-id", "0xBF"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.config.flash_id, 0xBF); }},
    {"FlashIdDecimal",
     {"--flash-id", "190"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.config.flash_id, 0xBE); }},
    {"FlashOut",
     {"--flash-out", "out.bin"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.flash_out_path, "out.bin"); }},
    {"NoEc", {"--no-ec"}, Program::MorviSim, [](Options o) { EXPECT_TRUE(o.config.no_ec); }},
    {"NoKbc", {"--no-kbc"}, Program::MorviSim, [](Options o) { EXPECT_TRUE(o.config.no_kbc); }},
    {"EcLatencyZero",
     {"--ec-latency", "0"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.config.ec_latency, 0u); }},
    {"EraseLatency",
     {"--erase-latency", "5000"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.config.erase_latency, 5000u); }},
    {"ScreenSize",
     {"--screen-size", "80x50"},
     Program::MorviSim,
     [](Options o) {
         EXPECT_EQ(o.config.screen_columns, 80);
         EXPECT_EQ(o.config.screen_rows, 50);
     }},
    {"ScreenSize40",
     {"--screen-size", "40x25"},
     Program::Vpc,
     [](Options o) { EXPECT_EQ(o.config.screen_columns, 40); }},
    {"Screen",
     {"--screen", "s.txt"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.screen_path, "s.txt"); }},
    {"Trace",
     {"--trace", "t.txt"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.trace_path, "t.txt"); }},
    {"Stdout",
     {"--stdout", "o.txt"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.stdout_path, "o.txt"); }},
    {"Live", {"--live"}, Program::MorviSim, [](Options o) { EXPECT_TRUE(o.live); }},
    {"Count", {"--count"}, Program::Vpc, [](Options o) { EXPECT_TRUE(o.count); }},
    {"Faults",
     {"--fault", "corrupt:2:1234:3", "--fault", "silent:4", "--fault=stuck-ibf:5", "--fault",
      "read-error:6", "--fault", "no-memory:4", "--fault", "kbc-stuck:2"},
     Program::MorviSim,
     [](Options o) {
         const std::vector<sim::Fault> &f = o.config.faults;
         ASSERT_EQ(f.size(), 6u);
         EXPECT_EQ(f[0].kind, sim::FaultKind::Corrupt);
         EXPECT_EQ(f[0].block, 2u);
         EXPECT_EQ(f[0].offset, 1234u);
         EXPECT_EQ(f[0].count, 3u);
         EXPECT_EQ(f[1].kind, sim::FaultKind::Silent);
         EXPECT_EQ(f[1].block, 4u);
         EXPECT_EQ(f[2].kind, sim::FaultKind::StuckIbf);
         EXPECT_EQ(f[2].block, 5u);
         EXPECT_EQ(f[3].kind, sim::FaultKind::ReadError);
         EXPECT_EQ(f[3].block, 6u);
         EXPECT_EQ(f[4].kind, sim::FaultKind::NoMemory);
         EXPECT_EQ(f[4].count, 4u);
         EXPECT_EQ(f[5].kind, sim::FaultKind::KbcStuck);
         EXPECT_EQ(f[5].count, 2u);
     }},
};

INSTANTIATE_TEST_SUITE_P(Options, SimOptionsEach, ::testing::ValuesIn(OPTION_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

struct BadCase {
    const char *name;
    std::vector<std::string> arguments;
    sim::Program program;
    const char *message_part;
};

class SimOptionsBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(SimOptionsBad, ExitWith64AndAClearMessage) {
    const Parsed parsed = parse(GetParam().arguments, GetParam().program);
    EXPECT_FALSE(parsed.result.run);
    EXPECT_EQ(parsed.result.exit_status, 64);
    EXPECT_NE(parsed.err.find(GetParam().message_part), std::string::npos) << parsed.err;
    EXPECT_EQ(parsed.err.rfind(GetParam().program == Program::Vpc ? "vpc: " : "morvi-sim: ", 0), 0u)
        << parsed.err;
}

const BadCase BAD_CASES[] = {
    {"EcPairThree", {"--ec-pair", "3", "--", "X"}, Program::MorviSim, "--ec-pair"},
    {"EcPairText", {"--ec-pair", "one"}, Program::MorviSim, "--ec-pair"},
    {"EcPairMissing", {"--ec-pair"}, Program::MorviSim, "--ec-pair"},
    {"FlashSizeZero", {"--flash-size", "0"}, Program::MorviSim, "--flash-size"},
    {"FlashSizeTooBig", {"--flash-size", "16777217"}, Program::MorviSim, "--flash-size"},
    {"FlashIdTooBig", {"--flash-id", "0x100"}, Program::MorviSim, "--flash-id"},
    {"FlashIdNegative", {"--flash-id=-1"}, Program::MorviSim, "--flash-id"},
    {"FlashIdBareHexPrefix", {"--flash-id", "0x"}, Program::MorviSim, "--flash-id"},
    {"LatencyNegative", {"--ec-latency=-1"}, Program::MorviSim, "--ec-latency"},
    {"EraseLatencyText", {"--erase-latency", "10ms"}, Program::MorviSim, "--erase-latency"},
    {"ScreenSizeNoX", {"--screen-size", "80"}, Program::MorviSim, "--screen-size"},
    {"ScreenSizeNarrow", {"--screen-size", "20x25"}, Program::MorviSim, "--screen-size"},
    {"ScreenSizeShort", {"--screen-size", "80x10"}, Program::MorviSim, "--screen-size"},
    {"FaultUnknown", {"--fault", "melt:1"}, Program::MorviSim, "unknown fault"},
    {"FaultTooFewFields",
     {"--fault", "corrupt:1:2"},
     Program::MorviSim,
     "corrupt:BLOCK:OFFSET:COUNT"},
    {"FaultTooManyFields", {"--fault", "silent:1:2"}, Program::MorviSim, "silent:BLOCK"},
    {"FaultBlockTooBig",
     {"--fault", "stuck-ibf:256"},
     Program::MorviSim,
     "--fault \"stuck-ibf:256\": BLOCK must be a number from 0 to 255"},
    {"FaultOffsetTooBig",
     {"--fault", "corrupt:0:65536:1"},
     Program::MorviSim,
     "OFFSET must be a number from 0 to 65535"},
    {"FaultCountZero",
     {"--fault", "corrupt:0:0:0"},
     Program::MorviSim,
     "COUNT must be a number from 1"},
    {"FaultBufferFive",
     {"--fault", "no-memory:5"},
     Program::MorviSim,
     "N must be a number from 1 to 4"},
    {"FaultKbcZero",
     {"--fault", "kbc-stuck:0"},
     Program::MorviSim,
     "N must be a number from 1 to 2"},
    {"FaultKbcThree",
     {"--fault", "kbc-stuck:3"},
     Program::MorviSim,
     "N must be a number from 1 to 2"},
    {"UnknownOption", {"--bogus", "--", "X"}, Program::MorviSim, "--bogus"},
    {"LiveForVpc", {"--live"}, Program::Vpc, "--live"},
    {"CountForMorviSim", {"--count"}, Program::MorviSim, "--count"},
    {"RepeatedOption", {"--ec-pair", "1", "--ec-pair", "2"}, Program::MorviSim, "--ec-pair"},
    {"FlashInMissing",
     {"--flash-in", "/nonexistent/flash.bin"},
     Program::MorviSim,
     "/nonexistent/flash.bin"},
};

INSTANTIATE_TEST_SUITE_P(Options, SimOptionsBad, ::testing::ValuesIn(BAD_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

struct ToolLineCase {
    const char *name;
    std::vector<std::string> arguments;
    std::vector<std::string> tool_arguments;
    bool no_ec;
};

class SimOptionsToolLine : public ::testing::TestWithParam<ToolLineCase> {};

TEST_P(SimOptionsToolLine, IsPassedAsItStands) {
    const Parsed parsed = parse(GetParam().arguments);
    ASSERT_TRUE(parsed.result.run) << parsed.err;
    EXPECT_EQ(parsed.options.tool_arguments, GetParam().tool_arguments);
    EXPECT_EQ(parsed.options.config.no_ec, GetParam().no_ec);
}

const ToolLineCase TOOL_LINE_CASES[] = {
    {"Nothing", {}, {}, false},
    {"SeparatorOnly", {"--"}, {}, false},
    {"AfterSeparator", {"--no-ec", "--", "IMG", "1"}, {"IMG", "1"}, true},
    {"OptionsAfterSeparatorAreTheTools", {"--", "--no-ec", "-1"}, {"--no-ec", "-1"}, false},
    {"FirstNonOption", {"--no-ec", "IMG", "--ec-pair", "2"}, {"IMG", "--ec-pair", "2"}, true},
    {"ValueIsNotTheStart", {"--trace", "IMG", "A", "B"}, {"A", "B"}, false},
    {"EmptyArgumentsKept", {"--", "", "IMG", ""}, {"", "IMG", ""}, false},
    {"EmptyArgumentStarts", {"", "IMG"}, {"", "IMG"}, false},
    {"LaterSeparatorKept", {"--", "a", "--", "b"}, {"a", "--", "b"}, false},
    {"BlanksKept", {"--", "my image.bin", " 2"}, {"my image.bin", " 2"}, false},
    {"LoneDashIsAnArgument", {"-", "x"}, {"-", "x"}, false},
};

INSTANTIATE_TEST_SUITE_P(Lines, SimOptionsToolLine, ::testing::ValuesIn(TOOL_LINE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SimOptionsHelp, PrintsTheOptionsAndStopsWithZero) {
    const Parsed parsed = parse({"--help"});
    EXPECT_FALSE(parsed.result.run);
    EXPECT_EQ(parsed.result.exit_status, 0);
    EXPECT_NE(parsed.out.find("--ec-pair"), std::string::npos);
    EXPECT_NE(parsed.out.find("--live"), std::string::npos);
    EXPECT_EQ(parsed.out.find("--count"), std::string::npos);
}

TEST(SimOptionsFlashIn, ReadsTheFile) {
    const std::string path = temp_path("flash_in.bin");
    std::ofstream(path, std::ios::binary) << std::string("\x01\x02\xFF\x00", 4);
    const Parsed parsed = parse({"--flash-in", path, "--", "X"});
    ASSERT_TRUE(parsed.result.run) << parsed.err;
    EXPECT_EQ(parsed.options.flash_in_path, path);
    EXPECT_EQ(parsed.options.config.flash_in, (std::vector<uint8_t>{0x01, 0x02, 0xFF, 0x00}));
}

TEST(SimOptionsFlashIn, RefusesAFileLargerThanTheFlash) {
    const std::string path = temp_path("flash_in_large.bin");
    std::ofstream(path, std::ios::binary) << std::string(65537, 'a');
    const Parsed parsed = parse({"--flash-size", "65536", "--flash-in", path});
    EXPECT_FALSE(parsed.result.run);
    EXPECT_EQ(parsed.result.exit_status, 64);
    EXPECT_NE(parsed.err.find("65537"), std::string::npos) << parsed.err;
}

struct DosCase {
    const char *name;
    std::vector<std::string> tool_arguments;
    int status;
};

class SimDosArguments : public ::testing::TestWithParam<DosCase> {};

TEST_P(SimDosArguments, RefusesWhatACommandTailCannotCarry) {
    std::ostringstream err;
    EXPECT_EQ(sim::check_dos_arguments(GetParam().tool_arguments, err), GetParam().status);
    EXPECT_EQ(err.str().empty(), GetParam().status == 0) << err.str();
}

const DosCase DOS_CASES[] = {
    {"ImageAndOption", {"/host/MORVI.EXE", "IMAGE.BIN", "2"}, 0},
    {"NoArguments", {"/host/MORVI.EXE"}, 0},
    {"ThreeArguments", {"/host/MORVI.EXE", "A", "B", "C"}, 0},
    {"HostPathWithBlank", {"/host dir/MORVI.EXE", "A"}, 0},
    {"NoExecutable", {}, 64},
    {"Empty", {"/host/MORVI.EXE", ""}, 64},
    {"Blank", {"/host/MORVI.EXE", "A B"}, 64},
    {"Tab", {"/host/MORVI.EXE", "A\tB"}, 64},
    {"CarriageReturn", {"/host/MORVI.EXE", "A\r"}, 64},
    {"TailAtTheLimit", {"/host/MORVI.EXE", std::string(125, 'A')}, 0},
    {"TailTooLong", {"/host/MORVI.EXE", std::string(126, 'A')}, 64},
};

INSTANTIATE_TEST_SUITE_P(Tails, SimDosArguments, ::testing::ValuesIn(DOS_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
