// Files a program creates, writes and deletes through our DOS: create-new never overwrites,
// device names open the device, a full disk (write-error) gives a short count with carry clear,
// and a delete takes only a closed host file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "tests/support/test_folder.h"
#include "tests/vpc/rig_harness.h"

namespace {

using vpctest::run_program;
using vpctest::words;

constexpr uint16_t HANDLE = vpc::FIRST_FILE_HANDLE;
constexpr uint16_t HALF = 0x8000;
constexpr uint16_t DISK_FILE = vpc::DEVICE_INFO_FILE_ON_C;
constexpr uint16_t EXISTS = vpc::DOS_ERROR_FILE_EXISTS;
constexpr uint16_t DENIED = vpc::DOS_ERROR_ACCESS_DENIED;
constexpr uint16_t NOT_FOUND = vpc::DOS_ERROR_FILE_NOT_FOUND;
constexpr uint16_t DELETE_AX = 0x4100; // AX as the call left it
constexpr int NO_FAULT = -1;

// What is at a path: its bytes for a file, "<folder>", "<fifo>", or "<none>".
std::string host_entry(const std::filesystem::path &path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return "<none>";
    }
    if (S_ISDIR(status.st_mode)) {
        return "<folder>";
    }
    if (S_ISFIFO(status.st_mode)) {
        return "<fifo>";
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Byte i % 256 at offset i, as WRITES.EXE writes its block again and again.
std::string written(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = char(i & 0xFF);
    }
    return bytes;
}

const char OLD_CONTENT[] = "old contents";

// A folder of its own as the current directory, holding OLD.BIN, the folder DIR.BIN and the
// FIFO PIPE.BIN.
class FileWrites : public ::testing::Test {
  protected:
    void SetUp() override {
        directory_ = testsupport::fresh_test_folder(VPC_TEST_TMP);
        std::ofstream(directory_ / "OLD.BIN", std::ios::binary) << OLD_CONTENT;
        std::filesystem::create_directory(directory_ / "DIR.BIN");
        ASSERT_EQ(::mkfifo((directory_ / "PIPE.BIN").c_str(), 0600), 0);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(directory_);
    }
    void TearDown() override { std::filesystem::current_path(previous_); }
    static sim::MachineConfig with_full_disk(int block) {
        sim::MachineConfig config;
        if (block != NO_FAULT) {
            config.faults.push_back({sim::FaultKind::WriteError, uint32_t(block)});
        }
        return config;
    }
    std::filesystem::path directory_;
    std::filesystem::path previous_;
};

struct WriteCase {
    const char *name;
    const char *path;
    int full_block; // write-error:BLOCK, or NO_FAULT
    int status;
    std::vector<uint16_t> words;
    const char *host_path; // where to look afterwards, and what must be there
    std::string host;
    const char *fault; // the start of the rig's message when it must stop, else ""
};

void PrintTo(const WriteCase &c, std::ostream *out) {
    *out << c.name;
}

// CF AX of the create; the device information; CF AX of three writes of 32 KiB; CF of the
// close; CF AX of a second create.
const WriteCase WRITE_CASES[] = {
    {"new_file",
     "NEW.BIN",
     NO_FAULT,
     0,
     {0, HANDLE, DISK_FILE, 0, HALF, 0, HALF, 0, HALF, 0, 1, EXISTS},
     "NEW.BIN",
     written(3 * HALF),
     ""},
    {"disk_full_at_block_1",
     "NEW.BIN",
     1,
     0,
     {0, HANDLE, DISK_FILE, 0, HALF, 0, HALF, 0, 0, 0, 1, EXISTS},
     "NEW.BIN",
     written(2 * HALF),
     ""},
    {"disk_full_at_block_0",
     "NEW.BIN",
     0,
     0,
     {0, HANDLE, DISK_FILE, 0, 0, 0, 0, 0, 0, 0, 1, EXISTS},
     "NEW.BIN",
     "",
     ""},
    {"existing_file_left_alone", "OLD.BIN", NO_FAULT, 1, {1, EXISTS}, "OLD.BIN", OLD_CONTENT, ""},
    {"host_folder_exists", "DIR.BIN", NO_FAULT, 1, {1, EXISTS}, "DIR.BIN", "<folder>", ""},
    {"host_fifo_exists_and_nothing_waits",
     "PIPE.BIN",
     NO_FAULT,
     1,
     {1, EXISTS},
     "PIPE.BIN",
     "<fifo>",
     ""},
    {"missing_folder",
     "NOSUCH/NEW.BIN",
     NO_FAULT,
     1,
     {1, vpc::DOS_ERROR_PATH_NOT_FOUND},
     "NOSUCH",
     "<none>",
     ""},
    {"nul_takes_every_byte",
     "nul",
     0,
     0,
     {0, HANDLE, vpc::DEVICE_INFO_NUL, 0, HALF, 0, HALF, 0, HALF, 0, 0, HANDLE},
     "nul",
     "<none>",
     ""},
    {"nul_in_a_folder_with_extension",
     "C:\\X\\NUL.BIN",
     NO_FAULT,
     0,
     {0, HANDLE, vpc::DEVICE_INFO_NUL, 0, HALF, 0, HALF, 0, HALF, 0, 0, HANDLE},
     "C:\\X\\NUL.BIN",
     "<none>",
     ""},
    {"console_is_not_written",
     "con.txt",
     NO_FAULT,
     vpc::EXIT_RIG_FAULT,
     {0, HANDLE, vpc::DEVICE_INFO_CONSOLE},
     "con.txt",
     "<none>",
     "INT 21h AH=40h to CON is not modelled"},
};

class CreateAndWrite : public FileWrites, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(CreateAndWrite, AsDosDoes) {
    const WriteCase &c = GetParam();
    const auto run = run_program("WRITES.EXE", {c.path}, with_full_disk(c.full_block));
    EXPECT_EQ(run.status, c.status) << run.rig->fault_message();
    EXPECT_EQ(words(run.out), c.words);
    EXPECT_EQ(host_entry(directory_ / c.host_path), c.host);
    EXPECT_EQ(run.rig->fault_message().rfind(c.fault, 0), 0u) << run.rig->fault_message();
    if (c.fault[0] == 0) {
        EXPECT_EQ(run.rig->fault_message(), "");
    }
    EXPECT_EQ(host_entry(directory_ / "OLD.BIN"), OLD_CONTENT);
}

INSTANTIATE_TEST_SUITE_P(Names, CreateAndWrite, ::testing::ValuesIn(WRITE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

struct DeleteCase {
    const char *name;
    const char *path;
    std::vector<uint16_t> words;
    std::string host; // what is at the path afterwards
};

void PrintTo(const DeleteCase &c, std::ostream *out) {
    *out << c.name;
}

// CF of the read-only open, and when it opened CF AX of a write through it; then CF AX of two
// deletes.
const DeleteCase DELETE_CASES[] = {
    {"file_then_gone", "OLD.BIN", {0, 1, DENIED, 0, DELETE_AX, 1, NOT_FOUND}, "<none>"},
    {"missing", "NONE.BIN", {1, 1, NOT_FOUND, 1, NOT_FOUND}, "<none>"},
    {"nul_in_a_folder_with_extension", "C:\\X\\NUL.TXT", {0, 0, 4, 1, DENIED, 1, DENIED}, "<none>"},
    {"host_folder", "DIR.BIN", {1, 1, DENIED, 1, DENIED}, "<folder>"},
    {"host_fifo", "PIPE.BIN", {1, 1, DENIED, 1, DENIED}, "<fifo>"},
};

class Delete : public FileWrites, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(Delete, TakesOnlyAHostFile) {
    const DeleteCase &c = GetParam();
    const auto run = run_program("DELETE.EXE", {c.path});
    EXPECT_EQ(run.status, 0) << run.rig->fault_message();
    EXPECT_EQ(words(run.out), c.words);
    EXPECT_EQ(host_entry(directory_ / c.path), c.host);
}

INSTANTIATE_TEST_SUITE_P(Names, Delete, ::testing::ValuesIn(DELETE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FileWrites, DeletingAFileThatIsOpenStopsTheRig) {
    const auto run = run_program("DELOPEN.EXE", {"NEW.BIN"});
    EXPECT_EQ(run.status, vpc::EXIT_RIG_FAULT);
    EXPECT_EQ(words(run.out), (std::vector<uint16_t>{0, HANDLE}));
    EXPECT_EQ(run.rig->fault_message().rfind(
                  "INT 21h AH=41h deletes NEW.BIN, which a handle has open", 0),
              0u)
        << run.rig->fault_message();
    EXPECT_EQ(host_entry(directory_ / "NEW.BIN"), "");
}

#ifdef PROBE_EXE_FILE
struct ProbeCase {
    const char *name;
    int full_block;
    std::string out;
};

void PrintTo(const ProbeCase &c, std::ostream *out) {
    *out << c.name;
}

// PROBE.EXE's "CREATE NEW.BIN": writes of 10 bytes, none and 32 KiB, then the file read back
// and deleted.
const ProbeCase PROBE_CASES[] = {
    {"room_for_all", NO_FAULT,
     "create ok\r\ndisk file yes\r\nwrites yes yes yes\r\nsize 32778\r\nitems 8192: 0 1 2 3\r\n"
     "items 2: 83 84 85 86\r\ndelete yes\r\nopen none\r\n"},
    {"disk_full", 0,
     "create ok\r\ndisk file yes\r\nwrites no yes no\r\nsize 0\r\nitems 0: A5 A5 A5 A5\r\n"
     "items 0: A5 A5 A5 A5\r\ndelete yes\r\nopen none\r\n"},
};

class DosPlatformWrites : public FileWrites, public ::testing::WithParamInterface<ProbeCase> {};

// The DOS backend itself: a short count with carry clear is a failed write; and no DOS call
// relies on the upper halves of the registers.
TEST_P(DosPlatformWrites, TakeAShortCountAsAFailure) {
    std::ifstream in(PROBE_EXE_FILE, std::ios::binary);
    const std::vector<uint8_t> probe(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(probe.empty()) << PROBE_EXE_FILE;
    vpc::RigSettings settings;
    settings.stdout_redirected = true;
    settings.scramble_registers = true;
    vpc::Rig rig(with_full_disk(GetParam().full_block), settings);
    EXPECT_EQ(rig.run(probe, {"CREATE", "NEW.BIN"}), 0) << rig.fault_message();
    EXPECT_EQ(rig.redirected_stdout(), GetParam().out);
    EXPECT_EQ(host_entry(directory_ / "NEW.BIN"), "<none>");
}

INSTANTIATE_TEST_SUITE_P(Probe, DosPlatformWrites, ::testing::ValuesIn(PROBE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });
#endif

} // namespace
