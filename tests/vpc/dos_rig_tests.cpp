// Our DOS as a program meets it: loading, command tail and environment, standard output on the
// console and redirected, memory blocks, files.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "tests/support/test_folder.h"
#include "tests/vpc/rig_harness.h"

namespace {

using vpctest::run_program;
using vpctest::words;

// Runs small DOS programs in the rig and checks three results: the exit status, the redirected
// output (often read back as 16-bit words) and the rig's fault message. The run result keeps the
// rig, so its screen, fault message and open-file count can be examined after the program has
// ended. Tests that touch files share a fixture that makes a fresh folder the current directory,
// so bare names such as F.BIN resolve there. Device names and critical-error answers are driven by
// tables, one row per run; simulated faults go in through the machine configuration.
TEST(Loader, RelocatesTheProgramAndEndsWithItsExitStatus) {
    const auto run = run_program("HELLO.EXE", {});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "Hello\r\n");
    EXPECT_EQ(run.rig->fault_message(), "");
}

// The output is three pieces end to end: the tail (a space, nine letters, a space, one digit: 12
// bytes), a word holding 1, and the 12-byte program path. DOS puts that word between the
// environment strings and the path. The path is the same C:\MORVI.EXE although TAIL.EXE is what
// was loaded.
TEST(Loader, PutsTheCommandTailAndTheProgramNameWhereDosDoes) {
    const auto run = run_program("TAIL.EXE", {"IMAGE.BIN", "2"});
    EXPECT_EQ(run.status, 12); // " IMAGE.BIN 2"
    ASSERT_EQ(run.out.size(), 12u + 2 + 12);
    EXPECT_EQ(run.out.substr(0, 12), " IMAGE.BIN 2");
    EXPECT_EQ(words(run.out.substr(12, 2)), std::vector<uint16_t>{1});
    EXPECT_EQ(run.out.substr(14), "C:\\MORVI.EXE");
}

// The false argument leaves standard output unredirected, so the text must show up on the screen
// and not in the captured output. The cursor line counts from 1, column before row: CR LF after
// "Hello" moves it from 1 1 to 1 2. The 11 in the substr is the length of that line with its
// newline.
TEST(StandardOutput, OnTheConsoleWritesAtTheCursorAndLeavesNothingRedirected) {
    const auto run = run_program("HELLO.EXE", {}, {}, false);
    EXPECT_EQ(run.out, "");
    const std::string screen = run.rig->machine().screen().render();
    EXPECT_EQ(screen.substr(0, 6), "Hello\n");
    EXPECT_EQ(screen.substr(screen.size() - 11), "cursor 1 2\n");
}

TEST(StandardOutput, RedirectedLeavesTheScreenBlank) {
    const auto run = run_program("HELLO.EXE", {});
    EXPECT_EQ(run.rig->machine().screen().render(), std::string(25, '\n') + "cursor 1 1\n");
}

// The program records each call's result as it goes, so the words must be read in order: resize
// and allocation while it owns everything, the shrink, an allocation, a free, a second free of the
// same block, and a request that is too large.
TEST(Memory, ProgramOwnsAllUntilItShrinksAndBlocksFreeOnce) {
    const auto run = run_program("MEMORY.EXE", {});
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    const std::vector<uint16_t> w = words(run.out);
    ASSERT_EQ(w.size(), 13u);
    const uint16_t psp = w[0];
    // Shrinking leaves 0x200 paragraphs to the program and costs one more for the header of the
    // block behind it. With a PSP at 0x1000 and an arena end of 0xA000, 0x8DFF paragraphs would
    // remain. The last expected word adds 0x200 + 1 back, giving 0x9000: the whole span from the
    // PSP to the arena end, possible only if the freed block has merged again.
    const uint16_t free_after_shrink = uint16_t(vpc::ARENA_END_SEGMENT - psp - 0x200 - 1);
    const std::vector<uint16_t> expected = {
        psp,
        1,
        vpc::DOS_ERROR_NOT_ENOUGH_MEMORY,
        0, // nothing free while it owns all
        0, // shrunk
        0,
        uint16_t(psp + 0x200 + 1), // right behind its block
        0,                         // freed
        1,
        vpc::DOS_ERROR_BAD_BLOCK, // not twice
        1,
        vpc::DOS_ERROR_NOT_ENOUGH_MEMORY,
        uint16_t(0x200 + 1 + free_after_shrink),
    };
    EXPECT_EQ(w, expected);
}

TEST(Memory, NoMemoryFaultFailsTheNthAllocation) {
    sim::MachineConfig config;
    // The last number picks the allocation that fails, counted from 1. The program's first request
    // fails anyway because it owns all memory, and it still counts, so 2 hits the request that
    // succeeds in the test above.
    config.faults.push_back({sim::FaultKind::NoMemory, 0, 0, 2});
    const auto run = run_program("MEMORY.EXE", {}, config);
    const std::vector<uint16_t> w = words(run.out);
    ASSERT_EQ(w.size(), 13u);
    EXPECT_EQ(w[1], 1); // the first fails as it must
    EXPECT_EQ(w[5], 1); // the second fails by the fault
    EXPECT_EQ(w[6], vpc::DOS_ERROR_NOT_ENOUGH_MEMORY);
}

// Changes the current directory of the whole process, so tests built on it must not run at the
// same time within one process.
class Files : public ::testing::Test {
  protected:
    void SetUp() override {
        directory_ = testsupport::fresh_test_folder(VPC_TEST_TMP);
        std::string bytes;
        // Gives the bytes 01 06 0B 10 and so on up to 2E. All ten differ, so a read from the wrong
        // offset shows; the first four read as little-endian words are 0x0601 and 0x100B.
        for (int i = 0; i < 10; ++i) {
            bytes += char(i * 5 + 1);
        }
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a program can open the file.
        std::ofstream(directory_ / "F.BIN", std::ios::binary) << bytes;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(directory_);
    }
    void TearDown() override {
        // Leave the folder before deleting it, or the process would be left with a current
        // directory that no longer exists.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(directory_);
    }
    std::filesystem::path directory_;
    std::filesystem::path previous_;
};

TEST_F(Files, OpenSeekReadCloseAsDosAnswers) {
    const auto run = run_program("FILES.EXE", {"F.BIN"});
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    const std::vector<uint16_t> expected = {
        vpc::FIRST_FILE_HANDLE,
        0,
        10, // size from a seek to the end
        0,  // back at 0
        4,
        0x0601,
        0x100B, // bytes 01 06 0B 10
        6,      // the rest of the 10
        0,
        4, // read again from the start
        0, // closed
        1,
        vpc::DOS_ERROR_BAD_HANDLE,
        1,
        vpc::DOS_ERROR_FILE_NOT_FOUND,
    };
    EXPECT_EQ(words(run.out), expected);
    // The program's own words show that the close succeeded; this shows that the rig has dropped
    // its side of the handle too.
    EXPECT_EQ(run.rig->files().open_count(), 0u);
}

// When the rig must stop, words holds what was written before the stop. The console row ends after
// the seek's 0 0, because the read that would give the next pair never returns.
struct DeviceCase {
    const char *name;
    const char *path;
    int status;
    std::vector<uint16_t> words;
    const char *fault; // the start of the rig's message when it must stop, else ""
};

const char WAITS_FOR_KEY[] = "a read from CON would wait for a key that may never come";
const char WAITS_FOR_COM1[] = "a read from COM1 would wait for a byte that may never come";
const char WAITS_FOR_AUX[] = "a read from AUX would wait for a byte that may never come";

// CF AX of the open, CF DX of the device information, DX AX after a seek to the end, CF AX of
// a 4-byte read from the start, CF of the close.
const DeviceCase DEVICE_CASES[] = {
    {"disk_file", "F.BIN", 0, {0, 5, 0, 0x0002, 0, 10, 0, 4, 0}, ""},
    {"nul", "nul", 0, {0, 5, 0, 0x8084, 0, 0, 0, 0, 0}, ""},
    {"nul_in_a_folder_with_extension", "C:\\X\\NUL.BIN", 0, {0, 5, 0, 0x8084, 0, 0, 0, 0, 0}, ""},
    {"printer_with_extension", "lpt3.prn", 0, {0, 5, 0, 0xA0C0, 0, 0, 0, 0, 0}, ""},
    {"printer_with_colon", "PRN:", 0, {0, 5, 0, 0xA0C0, 0, 0, 0, 0, 0}, ""},
    {"console", "con", vpc::EXIT_RIG_FAULT, {0, 5, 0, 0x80D3, 0, 0}, WAITS_FOR_KEY},
    {"serial_with_extension",
     "com1.txt",
     vpc::EXIT_RIG_FAULT,
     {0, 5, 0, 0x80C0, 0, 0},
     WAITS_FOR_COM1},
    {"aux_in_a_folder",
     "D:/TOOLS/Aux.Dat",
     vpc::EXIT_RIG_FAULT,
     {0, 5, 0, 0x80C0, 0, 0},
     WAITS_FOR_AUX},
    {"longer_name_is_a_file", "conx.bin", 1, {1, vpc::DOS_ERROR_FILE_NOT_FOUND}, ""},
    {"no_fifth_serial_port", "COM5", 1, {1, vpc::DOS_ERROR_FILE_NOT_FOUND}, ""},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DeviceCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const DeviceCase &c, std::ostream *out) {
    *out << c.name;
}

class Devices : public Files, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(Devices, OpenAsDosFindsThemByName) {
    const DeviceCase &c = GetParam();
    const auto run = run_program("DEVICES.EXE", {c.path});
    EXPECT_EQ(run.status, c.status) << run.rig->fault_message();
    EXPECT_EQ(words(run.out), c.words);
    // rfind with position 0 tests for a prefix. An empty prefix matches every message, so rows
    // that expect no fault need the exact comparison below.
    EXPECT_EQ(run.rig->fault_message().rfind(c.fault, 0), 0u) << run.rig->fault_message();
    if (c.fault[0] == 0) {
        EXPECT_EQ(run.rig->fault_message(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Names, Devices, ::testing::ValuesIn(DEVICE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// Opening a FIFO that has no writer normally blocks on the host, so a rig that simply opened the
// name would hang here instead of failing. Both kinds must give access denied.
TEST_F(Files, AHostFolderOrFifoDoesNotOpenAndNothingWaits) {
    std::filesystem::create_directory(directory_ / "DIR.BIN");
    ASSERT_EQ(::mkfifo((directory_ / "PIPE.BIN").c_str(), 0600), 0);
    for (const char *name : {"DIR.BIN", "PIPE.BIN"}) {
        const auto run = run_program("DEVICES.EXE", {name});
        EXPECT_EQ(run.status, 1) << name << ": " << run.rig->fault_message();
        EXPECT_EQ(words(run.out), (std::vector<uint16_t>{1, vpc::DOS_ERROR_ACCESS_DENIED})) << name;
    }
}

class ReadError : public Files {};

// An answer of r retries once and then fails, so the handler runs twice; R retries every time.
// Rows where the rig stops expect no words at all.
struct AnswerCase {
    const char *name;
    const char *answer; // CRITICAL.EXE's letter
    uint8_t allows;
    int status;
    std::vector<uint16_t> words;
    std::string fault; // the start of the rig's message when it must stop, else ""
};

// The allowed answers show in the AH the handler finds: 06h plus 08h for fail, 10h for retry and
// 20h for ignore. All three give 3Eh; retry and ignore without fail give 36h.
constexpr uint8_t ALL = vpc::CRITICAL_ALLOWS_ALL;
constexpr uint8_t FAIL = vpc::CRITICAL_ALLOWS_FAIL;
constexpr uint8_t RETRY = vpc::CRITICAL_ALLOWS_RETRY;
constexpr uint8_t IGNORE = vpc::CRITICAL_ALLOWS_IGNORE;
constexpr uint16_t READ_FAULT = 0x000B;
constexpr uint16_t HANDLE = vpc::FIRST_FILE_HANDLE;
constexpr uint16_t FAILED = vpc::DOS_ERROR_FAIL_ON_INT24;
// Must still be in the buffer after every answer. An ignored error reports carry clear and 4 bytes
// read, although no data arrived.
constexpr uint16_t UNTOUCHED = 0x5A5A;
// This string and the next must stay above ANSWER_CASES: the table copies them while it is
// initialised, and that runs in order of definition.
const std::string ANSWERED = "the critical-error handler answered ";
// A disallowed ignore or retry turns into fail, and a disallowed fail into abort. With nothing
// allowed, ignore goes through both steps, yet the message names the answer the handler gave.
const std::string ABORT_NOT_ALLOWED = " to a read error, which the call does not allow: DOS makes "
                                      "that abort and would end the program without its teardown";

// CF AX of the read; AX (AH: data area read on drive AL = C:, with the allowed answers) and DI
// as the handler found them; the caller's BX CX; the buffer's first word; the handler's runs.
const AnswerCase ANSWER_CASES[] = {
    {"fail", "f", ALL, 0, {1, FAILED, 0x3E02, READ_FAULT, HANDLE, 4, UNTOUCHED, 1}, ""},
    {"ignore", "i", ALL, 0, {0, 4, 0x3E02, READ_FAULT, HANDLE, 4, UNTOUCHED, 1}, ""},
    {"retry_then_fail", "r", ALL, 0, {1, FAILED, 0x3E02, READ_FAULT, HANDLE, 4, UNTOUCHED, 2}, ""},
    {"ignore_where_fail_is_not_allowed",
     "i",
     RETRY | IGNORE,
     0,
     {0, 4, 0x3602, READ_FAULT, HANDLE, 4, UNTOUCHED, 1},
     ""},
    {"ignore_not_allowed_becomes_fail",
     "i",
     FAIL | RETRY,
     0,
     {1, FAILED, 0x1E02, READ_FAULT, HANDLE, 4, UNTOUCHED, 1},
     ""},
    {"retry_not_allowed_becomes_fail",
     "R",
     FAIL | IGNORE,
     0,
     {1, FAILED, 0x2E02, READ_FAULT, HANDLE, 4, UNTOUCHED, 1},
     ""},
    {"retry_without_end",
     "R",
     ALL,
     vpc::EXIT_RIG_FAULT,
     {},
     ANSWERED + "retry 4 times to a read error that stays"},
    {"abort",
     "a",
     ALL,
     vpc::EXIT_RIG_FAULT,
     {},
     ANSWERED + "abort to a read error: DOS would end the program without its teardown"},
    {"fail_not_allowed_becomes_abort",
     "f",
     RETRY | IGNORE,
     vpc::EXIT_RIG_FAULT,
     {},
     ANSWERED + "fail" + ABORT_NOT_ALLOWED},
    {"nothing_allowed", "i", 0, vpc::EXIT_RIG_FAULT, {}, ANSWERED + "ignore" + ABORT_NOT_ALLOWED},
};

void PrintTo(const AnswerCase &c, std::ostream *out) {
    *out << c.name;
}

class CriticalAnswers : public Files, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(CriticalAnswers, AreHonouredAsDosDoes) {
    const AnswerCase &c = GetParam();
    sim::MachineConfig config;
    config.faults.push_back({sim::FaultKind::ReadError, 0, 0, 0});
    vpc::RigSettings settings;
    settings.critical_error_allows = c.allows;
    const auto run = run_program("CRITICAL.EXE", {c.answer}, config, true, settings);
    EXPECT_EQ(run.status, c.status) << run.rig->fault_message();
    EXPECT_EQ(words(run.out), c.words);
    EXPECT_EQ(run.rig->fault_message().rfind(c.fault, 0), 0u) << run.rig->fault_message();
    if (c.fault.empty()) {
        EXPECT_EQ(run.rig->fault_message(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, CriticalAnswers, ::testing::ValuesIn(ANSWER_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ReadError, OfTheSecondPassSparesTheFirstAndHitsTheReadFromTheStartAgain) {
    sim::MachineConfig config;
    // The pass in the last field lets the reads of 4 and 6 bytes succeed; the fault waits until
    // the file is read from its start again. The output therefore stops after the 6.
    config.faults.push_back({sim::FaultKind::ReadError, 0, 0, 0, sim::FLASH_PASS});
    const auto result = run_program("FILES.EXE", {"F.BIN"}, config);
    EXPECT_EQ(result.status, vpc::EXIT_RIG_FAULT);
    const std::vector<uint16_t> first_pass = {
        vpc::FIRST_FILE_HANDLE, 0, 10, 0, 4, 0x0601, 0x100B, 6};
    EXPECT_EQ(words(result.out), first_pass);
    EXPECT_EQ(result.rig->fault_message().rfind("a read error with DOS's own critical-error", 0),
              0u)
        << result.rig->fault_message();
}

// FILES.EXE meets DOS's own handler, which would ask the user. With no pass given, the fault
// already hits the first pass.
TEST_F(ReadError, StopsTheRigWhenDosWouldPrompt) {
    sim::MachineConfig config;
    config.faults.push_back({sim::FaultKind::ReadError, 0, 0, 0});
    const auto result = run_program("FILES.EXE", {"F.BIN"}, config);
    EXPECT_EQ(result.status, vpc::EXIT_RIG_FAULT);
    EXPECT_EQ(result.rig->fault_message().rfind("a read error with DOS's own critical-error", 0),
              0u)
        << result.rig->fault_message();
}

} // namespace
