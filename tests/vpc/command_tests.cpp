// The vpc program itself: what it makes of the file named as MORVI.EXE, and that its options
// for the rig's DOS and BIOS reach them (shown with the rig's own test programs).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/test_folder.h"
#include "tests/vpc/process.h"

namespace {

namespace fs = std::filesystem;

// Starts the built vpc as a child process and checks what its caller gets: exit status, messages,
// and the files it leaves in the test's folder. A test hands vpc() options, then "--", then the
// DOS program with its own arguments. What the program wrote comes back through file(), by way of
// --stdout or --trace, and words() turns binary output into the 16-bit values that are compared.
class Command : public ::testing::Test {
  protected:
    void SetUp() override { directory_ = testsupport::fresh_test_folder(VPC_TEST_TMP); }

    // The arguments are taken by value because the program's path goes in front of them. The run
    // gets directory_ as its folder, so plain names such as OUT.BIN mean the same file here and in
    // file().
    vpctest::ProcessResult vpc(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), VPC_PATH);
        return vpctest::run_process(directory_.string(), arguments);
    }
    // A file that cannot be opened reads as an empty string, so callers check the size or the
    // whole text to notice one that was never written.
    std::string file(const char *name) {
        std::ifstream in(directory_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string program(const char *name) {
        return std::string(VPC_PROGRAM_DIR) + "/" + name;
    }

    fs::path directory_;
};

// Low byte first, as the 8086 stores words: the bytes 06 16 give 0x1606. An odd last byte is
// dropped.
std::vector<uint16_t> words(const std::string &bytes) {
    std::vector<uint16_t> result;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Without the uint8_t casts a byte from 0x80 up would be sign-extended where char is
        // signed, and would spoil the other half of the word.
        result.push_back(uint16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    }
    return result;
}

// Opening a FIFO that has no writer blocks and /dev/zero never ends, so vpc has to tell these
// kinds apart before it reads. IMAGE.BIN is never created: the message must be about the program
// alone.
TEST_F(Command, AnExeThatIsNoFileEndsWithAMessageAnd64) {
    fs::create_directory(directory_ / "DIR.EXE");
    ASSERT_EQ(::mkfifo((directory_ / "PIPE.EXE").c_str(), 0600), 0);
    const struct {
        const char *exe;
        const char *message;
    } cases[] = {
        {"DIR.EXE", "vpc: \"DIR.EXE\" is a directory\n"},
        {"PIPE.EXE", "vpc: \"PIPE.EXE\" is a FIFO, not a file\n"},
        {"/dev/zero", "vpc: \"/dev/zero\" is a device, not a file\n"},
        {"NOFILE.EXE", "vpc: \"NOFILE.EXE\" does not exist\n"},
    };
    for (const auto &c : cases) {
        const vpctest::ProcessResult result = vpc({"--", c.exe, "IMAGE.BIN"});
        EXPECT_EQ(result.exit_status, 64) << c.exe;
        EXPECT_EQ(result.stderr_text, c.message);
        EXPECT_EQ(result.stdout_text, "") << c.exe;
    }
}

TEST_F(Command, AnUnreadableExeEndsWithAMessageAnd64) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads any file";
    }
    // The temporary stream is closed at the end of this statement, so the bytes are written before
    // the permissions go.
    std::ofstream(directory_ / "LOCKED.EXE") << "MZ";
    fs::permissions(directory_ / "LOCKED.EXE", fs::perms::none);
    const vpctest::ProcessResult result = vpc({"--", "LOCKED.EXE", "IMAGE.BIN"});
    EXPECT_EQ(result.exit_status, 64);
    EXPECT_EQ(result.stderr_text, "vpc: \"LOCKED.EXE\" cannot be read (Permission denied)\n");
}

struct SystemCase {
    const char *name;
    std::vector<std::string> options;
    std::vector<uint16_t> words; // VERSION.EXE's first eight
};

// Versions are held with the major number in the low byte and the minor in the high one: 4.01 is
// 0x0104, and the default 0x1606 is 6.22.
const SystemCase SYSTEM_CASES[] = {
    {"default", {}, {0x1606, 0, 0, 0x3333, 0x3306, 0x1606, 0, 0x1600}},
    {"dos_version",
     {"--dos-version", "4.01"},
     {0x0104, 0, 0, 0x3333, 0x33FF, 0x1111, 0x3333, 0x1600}},
    {"windows", {"--windows"}, {0x1606, 0, 0, 0x3333, 0x3306, 0x1606, 0, 0x0A03}},
    {"nt_dos_box", {"--nt-dos-box"}, {0x0005, 0, 0, 0x3333, 0x3306, 0x3205, 0, 0x1600}},
};

void PrintTo(const SystemCase &c, std::ostream *out) {
    *out << c.name;
}

class CommandSystem : public Command, public ::testing::WithParamInterface<SystemCase> {};

TEST_P(CommandSystem, OptionsSetWhatDosAndWindowsReport) {
    std::vector<std::string> arguments = GetParam().options;
    // These follow the case's own options because "--" ends vpc's options; whatever comes after it
    // is the program and its arguments.
    for (const char *option : {"--stdout", "OUT.BIN", "--"}) {
        arguments.push_back(option);
    }
    arguments.push_back(program("VERSION.EXE"));
    const vpctest::ProcessResult result = vpc(arguments);
    ASSERT_EQ(result.exit_status, 0) << result.stderr_text;
    const std::vector<uint16_t> w = words(file("OUT.BIN"));
    // Must stop the test when output is short, since w.begin() + 8 below would otherwise run past
    // the end.
    ASSERT_GE(w.size(), 8u);
    EXPECT_EQ(std::vector<uint16_t>(w.begin(), w.begin() + 8), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Options, CommandSystem, ::testing::ValuesIn(SYSTEM_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// The run without the option is the control: it shows that 0x5151 survives there, so its loss in
// the second run comes from the option. SI must survive both.
TEST_F(Command, ScrambleRegistersLosesTheUpperHalfOfEsi) {
    for (const bool scramble : {false, true}) {
        std::vector<std::string> arguments = {"--stdout", "OUT.BIN", "--", program("SCRAMBLE.EXE")};
        if (scramble) {
            arguments.insert(arguments.begin(), "--scramble-registers");
        }
        const vpctest::ProcessResult result = vpc(arguments);
        ASSERT_EQ(result.exit_status, 0) << result.stderr_text;
        const std::vector<uint16_t> w = words(file("OUT.BIN"));
        ASSERT_EQ(w.size(), 11u);
        EXPECT_EQ(w[4] == 0x5151, !scramble); // ESI's upper half
        EXPECT_EQ(w[10], 0x5A5A);             // SI
    }
}

// The option's ^S is two characters standing for the one key 0x13. With no key after it the wait
// could never end, so vpc gives up with status 70, after the program's first digit has reached the
// screen.
TEST_F(Command, TypeaheadCtrlSStopsTheConsoleWrite) {
    const vpctest::ProcessResult result =
        vpc({"--typeahead", "^S", "--", program("KEYS.EXE"), "n"});
    EXPECT_EQ(result.exit_status, 70);
    EXPECT_EQ(result.stderr_text.rfind("vpc: a ^S typed ahead makes DOS wait for the next key", 0),
              0u)
        << result.stderr_text;
    EXPECT_EQ(result.stdout_text.substr(0, 2), "0\n");
}

TEST_F(Command, AtKeyboardBiosRunsTheHandlerAfterTheProgramsDisable) {
    const vpctest::ProcessResult result =
        vpc({"--at-keyboard-bios", "--trace", "TRACE.TXT", "--", program("IRQ.EXE"), "n"});
    EXPECT_EQ(result.exit_status, 0) << result.stderr_text;
    // The third to fifth lines are the handler's own 0xAD, data read and 0xAE, falling between the
    // program's 0xAD and its 0xAE. A run of equal accesses is folded into one line with its count.
    EXPECT_EQ(file("TRACE.TXT"), "W 0064 AD\nR 0064 1C\nW 0064 AD\nR 0060 00\nW 0064 AE\n"
                                 "R 0064 1C\nW 0064 AE\nR 0064 1C x2\n");
}

} // namespace
