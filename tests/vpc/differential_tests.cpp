// The shipped MORVI.EXE on vpc against its host twin morvi-sim: for every scenario both run with
// the same options and tool arguments, and their traces, screens, flash contents, redirected
// output and exit statuses must be equal (a timed-out write wait's run length aside).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/test_folder.h"
#include "tests/vpc/output_compare.h"
#include "tests/vpc/process.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t BLOCK = 65536;
constexpr uint32_t NONE = UINT32_MAX;
const char IMAGE_NAME[] = "IMAGE.BIN";

struct Image {
    uint32_t size;
    uint32_t blank_block = NONE; // this block holds only 0xFF
    uint32_t blank_from = NONE;  // every byte from here on is 0xFF
};

struct Scenario {
    const char *name;
    Image image;
    std::vector<std::string> options;
    std::vector<std::string> tool_arguments; // after the program's name
};

std::vector<std::string> image_only() {
    return {IMAGE_NAME};
}

const Scenario SCENARIOS[] = {
    {"size_0", {0}, {}, image_only()},
    {"size_3", {3}, {}, image_only()},
    {"size_4", {4}, {}, image_only()},
    {"size_20000", {20000}, {}, image_only()},
    {"size_30001", {30001}, {}, image_only()},
    {"size_65536", {65536}, {}, image_only()},
    {"size_65538", {65538}, {}, image_only()},
    {"size_81920", {81920}, {}, image_only()},
    {"size_98304", {98304}, {}, image_only()},
    {"size_98306", {98306}, {}, image_only()},
    {"size_131072", {131072}, {}, image_only()},
    {"size_163840", {163840}, {}, image_only()},
    {"blank_block_in_file", {196608, 1}, {}, image_only()},
    {"blank_block_by_fill", {98306, NONE, BLOCK}, {}, image_only()},
    {"retry_once", {131072}, {"--fault", "corrupt:1:100:1"}, image_only()},
    {"retry_twice", {131072}, {"--fault", "corrupt:1:100:2"}, image_only()},
    {"never_verifies", {131072}, {"--fault", "corrupt:1:100:10"}, image_only()},
    {"difference_in_half_b", {65536}, {"--fault", "corrupt:0:40000:1"}, image_only()},
    {"difference_in_half_a", {65536}, {"--fault", "corrupt:0:1000:1"}, image_only()},
    {"flash_id_sst", {98304}, {"--flash-id", "0xBF"}, image_only()},
    {"flash_id_other", {98304}, {"--flash-id", "0x01"}, image_only()},
    {"stdout_redirected", {70000}, {"--stdout", "OUT.TXT"}, image_only()},
    {"stdout_redirected_usage", {0}, {"--stdout", "OUT.TXT"}, {}},
    {"silent_ec", {131072}, {"--fault", "silent:1"}, image_only()},
    {"stuck_ibf", {131072}, {"--fault", "stuck-ibf:1"}, image_only()},
    {"no_ec", {65536}, {"--no-ec"}, image_only()},
    {"no_kbc", {65536}, {"--no-kbc"}, image_only()},
    {"ec_pair_1", {65536}, {"--ec-pair", "1"}, {IMAGE_NAME, "1"}},
    {"ec_pair_2", {65536}, {"--ec-pair", "2"}, {IMAGE_NAME, "2"}},
    {"ec_pair_1_option_0", {65536}, {"--ec-pair", "1"}, {IMAGE_NAME, "0"}},
    {"ec_pair_0_option_2", {65536}, {}, {IMAGE_NAME, "2"}},
    {"read_error", {196608}, {"--fault", "read-error:1"}, image_only()},
    {"no_memory_1", {65536}, {"--fault", "no-memory:1"}, image_only()},
    {"no_memory_4", {65536}, {"--fault", "no-memory:4"}, image_only()},
    {"kbc_stuck_1", {65536}, {"--fault", "kbc-stuck:1"}, image_only()},
    {"kbc_stuck_2", {65536}, {"--fault", "kbc-stuck:2"}, image_only()},
    {"screen_80x50", {131072}, {"--screen-size", "80x50"}, image_only()},
    {"screen_40x25", {163840}, {"--screen-size", "40x25"}, image_only()},
    {"usage_no_argument", {0}, {}, {}},
    {"usage_three_arguments", {4}, {}, {IMAGE_NAME, "0", "X"}},
    {"missing_file", {0}, {}, {"NOFILE.BIN"}},
    {"option_1", {4}, {}, {IMAGE_NAME, "1"}},
    {"option_2", {4}, {}, {IMAGE_NAME, "2"}},
    {"option_0", {4}, {}, {IMAGE_NAME, "0"}},
    {"option_3", {4}, {}, {IMAGE_NAME, "3"}},
    {"option_minus_1", {4}, {}, {IMAGE_NAME, "-1"}},
    {"option_abc", {4}, {}, {IMAGE_NAME, "abc"}},
    {"option_plus_2", {4}, {}, {IMAGE_NAME, "+2"}},
    {"option_2x", {4}, {}, {IMAGE_NAME, "2x"}},
    {"option_65537", {4}, {}, {IMAGE_NAME, "65537"}},
    {"option_minus_65534", {4}, {}, {IMAGE_NAME, "-65534"}},
};

// A pattern with no blank block and a different byte at every offset of a block.
std::string image_bytes(const Image &image) {
    std::string bytes(image.size, '\0');
    for (uint32_t i = 0; i < image.size; ++i) {
        const bool blank = i / BLOCK == image.blank_block || i >= image.blank_from;
        bytes[i] = char(blank ? 0xFF : (i * 7 + (i >> 8) * 3 + (i >> 16) * 13 + 1) & 0xFF);
    }
    return bytes;
}

std::string slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Outputs {
    vpctest::ProcessResult process;
    std::string trace;
    std::string screen;
    std::string flash;
    std::string stdout_file;
};

// prefix: "sim" or "vpc"; program: the command up to the tool's own arguments.
Outputs run_one(const fs::path &directory, const Scenario &scenario, const std::string &prefix,
                std::vector<std::string> program) {
    std::vector<std::string> argv = {program[0]};
    for (const std::string &option : scenario.options) {
        argv.push_back(option == "OUT.TXT" ? prefix + ".out" : option);
    }
    for (const char *kind : {"trace", "screen", "flash"}) {
        argv.push_back(std::string("--") + (std::string(kind) == "flash" ? "flash-out" : kind));
        argv.push_back(prefix + "." + kind);
    }
    argv.push_back("--");
    argv.insert(argv.end(), program.begin() + 1, program.end());
    argv.insert(argv.end(), scenario.tool_arguments.begin(), scenario.tool_arguments.end());
    Outputs outputs{vpctest::run_process(directory.string(), argv),
                    slurp(directory / (prefix + ".trace")), slurp(directory / (prefix + ".screen")),
                    slurp(directory / (prefix + ".flash")), slurp(directory / (prefix + ".out"))};
    return outputs;
}

void PrintTo(const Scenario &scenario, std::ostream *out) {
    *out << scenario.name;
}

class Differential : public ::testing::TestWithParam<Scenario> {};

TEST_P(Differential, VpcLeavesWhatMorviSimLeaves) {
    const Scenario &scenario = GetParam();
    const fs::path directory = testsupport::fresh_test_folder(MORVI_TEST_TMP);
    std::ofstream(directory / IMAGE_NAME, std::ios::binary) << image_bytes(scenario.image);

    const Outputs sim = run_one(directory, scenario, "sim", {MORVI_SIM_PATH});
    const Outputs vpc = run_one(directory, scenario, "vpc", {VPC_PATH, MORVI_EXE_PATH});

    EXPECT_EQ(sim.process.exit_status, vpc.process.exit_status) << "vpc's messages:\n"
                                                                << vpc.process.stderr_text;
    EXPECT_EQ(vpc.process.stderr_text, "");
    EXPECT_EQ(sim.process.stdout_text, vpc.process.stdout_text);
    EXPECT_EQ(vpctest::first_line_difference("--screen", sim.screen, vpc.screen, false), "");
    EXPECT_EQ(vpctest::first_line_difference("--trace", sim.trace, vpc.trace, true), "");
    EXPECT_EQ(vpctest::first_byte_difference("--stdout", sim.stdout_file, vpc.stdout_file), "");
    EXPECT_EQ(vpctest::first_byte_difference("--flash-out", sim.flash, vpc.flash), "");
    EXPECT_FALSE(sim.screen.empty());
    if (!HasFailure()) {
        fs::remove_all(directory);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Differential, ::testing::ValuesIn(SCENARIOS),
                         [](const ::testing::TestParamInfo<Scenario> &info) {
                             return std::string(info.param.name);
                         });

// Without --screen both print the final screen on standard output; --count must not add to it.
TEST(CountReport, GoesToStandardErrorAndLeavesTheScreenOnStandardOutput) {
    const fs::path directory = testsupport::fresh_test_folder(MORVI_TEST_TMP);
    std::ofstream(directory / IMAGE_NAME, std::ios::binary) << image_bytes({65536});

    const vpctest::ProcessResult sim =
        vpctest::run_process(directory.string(), {MORVI_SIM_PATH, "--", IMAGE_NAME});
    const vpctest::ProcessResult vpc = vpctest::run_process(
        directory.string(), {VPC_PATH, "--count", "--", MORVI_EXE_PATH, IMAGE_NAME});

    EXPECT_EQ(vpc.exit_status, 0);
    EXPECT_EQ(sim.stdout_text, vpc.stdout_text);
    const std::string &report = vpc.stderr_text;
    EXPECT_EQ(report.rfind("vpc: instructions: ", 0), 0u) << report;
    EXPECT_NE(report.find(" per data byte\nvpc: port accesses: "), std::string::npos) << report;
    // One block: 65,536 bytes programmed and 65,536 read back, the identity byte, and the data
    // port read that comes before the first request.
    EXPECT_NE(report.find("\nvpc: data bytes: 131074\n"), std::string::npos) << report;
    // The break and critical-error handlers were installed (and, or vpc fails, put back).
    const std::string vectors = "\nvpc: vectors taken over: 1Bh 23h 24h\n";
    ASSERT_GE(report.size(), vectors.size());
    EXPECT_EQ(report.substr(report.size() - vectors.size()), vectors);
    fs::remove_all(directory);
}

// The idle count between read polls must be in the shipped binary, not optimised away: sixteen
// read waits that run out make 16 x 65,536 polls, each with a pause of 50 counting steps. One
// step is four instructions in MORVI.EXE (incw, movzwl, cmpw, jb on the stack slot of the volatile
// counter; llvm-objdump --triple=i386-unknown-unknown-code16 on dos/morvi_exe_file_elf.elf), so
// the pauses alone are 209,715,200 instructions of the 231 million the run takes. A pause half as
// long, or twice as long, leaves the run outside the bounds.
TEST(ReadPause, RunsItsFiftyStepsInTheShippedBinary) {
    const fs::path directory = testsupport::fresh_test_folder(MORVI_TEST_TMP);
    std::ofstream(directory / IMAGE_NAME, std::ios::binary) << image_bytes({65536});

    const vpctest::ProcessResult vpc =
        vpctest::run_process(directory.string(), {VPC_PATH, "--count", "--fault", "silent:0", "--",
                                                  MORVI_EXE_PATH, IMAGE_NAME});
    EXPECT_EQ(vpc.exit_status, 3);
    const std::string prefix = "vpc: instructions: ";
    ASSERT_EQ(vpc.stderr_text.rfind(prefix, 0), 0u) << vpc.stderr_text;
    const unsigned long long instructions = std::stoull(vpc.stderr_text.substr(prefix.size()));
    const unsigned long long instructions_per_step = 4;
    const unsigned long long pause_instructions = 16ull * 65536ull * 50ull * instructions_per_step;
    EXPECT_GE(instructions, pause_instructions);
    EXPECT_LT(instructions, pause_instructions * 3 / 2);
    fs::remove_all(directory);
}

} // namespace
