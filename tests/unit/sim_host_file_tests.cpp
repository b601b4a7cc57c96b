// Which host files the simulators take as input: a regular file that opens, nothing else, and
// never by waiting on a FIFO.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sim/host_file.h"
#include "tests/support/test_folder.h"

namespace {

// Creates one real file-system object of each kind in a test folder, or names a device or kernel
// file, and asks the simulators' input check about it. Refusals are compared by their exact text,
// so a change of wording in the check has to be made here too. Two tests skip themselves where the
// user or the system cannot produce the refusal.
std::string folder() {
    return testsupport::fresh_test_folder(MORVI_TEST_TMP);
}

// Returns the problem text so that a caller can compare it after a refusal; callers that expect
// success drop it. The preset "untouched" shows in a failure message when the check gave no
// reason.
std::string check(const std::string &path, bool expected) {
    std::string problem = "untouched";
    EXPECT_EQ(sim::check_input_file(path, problem), expected) << path << ": " << problem;
    return problem;
}

TEST(SimHostFile, ARegularFileIsTakenEvenWhenEmpty) {
    const std::string dir = folder();
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the check looks at it.
    std::ofstream(dir + "/image.bin", std::ios::binary) << "abc";
    std::ofstream(dir + "/empty.bin", std::ios::binary).flush();
    check(dir + "/image.bin", true);
    check(dir + "/empty.bin", true);
}

TEST(SimHostFile, ASymbolicLinkCountsAsWhatItNames) {
    const std::string dir = folder();
    std::ofstream(dir + "/image.bin", std::ios::binary) << "abc";
    // The links are judged by their targets: the same call must accept one and refuse the other.
    std::filesystem::create_symlink(dir + "/image.bin", dir + "/link.bin");
    std::filesystem::create_symlink(dir, dir + "/dir_link");
    check(dir + "/link.bin", true);
    EXPECT_EQ(check(dir + "/dir_link", false), "is a directory");
}

TEST(SimHostFile, SaysWhatIsWrongWithEveryOtherName) {
    const std::string dir = folder();
    EXPECT_EQ(check(dir + "/missing.bin", false), "does not exist");
    EXPECT_EQ(check("", false), "does not exist");
    EXPECT_EQ(check(dir, false), "is a directory");
    EXPECT_EQ(check("/dev/null", false), "is a device, not a file");
    EXPECT_EQ(check("/dev/zero", false), "is a device, not a file");
    std::ofstream(dir + "/plain", std::ios::binary) << "x";
    // A regular file used as a folder makes the lookup fail with a different error from a missing
    // name, so the system's own text is given in brackets.
    EXPECT_EQ(check(dir + "/plain/below", false), "cannot be found (Not a directory)");
}

TEST(SimHostFile, AFifoIsRefusedWithoutOpeningIt) {
    const std::string path = folder() + "/fifo";
    // Nobody ever writes to this FIFO, so a check that opened it in the usual blocking way would
    // hang the test rather than fail it.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(check(path, false), "is a FIFO, not a file");
}

TEST(SimHostFile, ASocketIsRefused) {
    const std::string path = folder() + "/socket";
    const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(descriptor, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, to keep room for the ending zero: copy() adds none, and the zeroed structure
    // supplies it.
    ASSERT_LT(path.size(), sizeof address.sun_path) << "folder path too long for a socket";
    path.copy(address.sun_path, path.size());
    // bind() is what creates the socket's name in the folder; socket() alone leaves nothing to
    // check.
    ASSERT_EQ(bind(descriptor, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    EXPECT_EQ(check(path, false), "is a socket, not a file");
    close(descriptor);
}

TEST(SimHostFile, AnUnreadableFileIsRefused) {
    // Root passes over the permission bits, so the file would open and the expected refusal would
    // not come.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    const std::string path = folder() + "/locked.bin";
    std::ofstream(path, std::ios::binary) << "ab";
    // Taken away only after the file is written and closed, since the write itself needs them.
    std::filesystem::permissions(path, std::filesystem::perms::none);
    EXPECT_EQ(check(path, false), "cannot be read (Permission denied)");
}

// A write-only sysctl refuses reads even to root, so this runs where the chmod test cannot.
constexpr const char *WRITE_ONLY_FILE = "/proc/sys/vm/compact_memory";

TEST(SimHostFile, AWriteOnlyFileIsRefusedEvenForRoot) {
    // The name exists only on kernels that offer this setting. The test only asks to read it and
    // never writes to it.
    if (!std::filesystem::exists(WRITE_ONLY_FILE)) {
        GTEST_SKIP() << WRITE_ONLY_FILE << " is not there";
    }
    EXPECT_EQ(check(WRITE_ONLY_FILE, false), "cannot be read (Permission denied)");
}

TEST(SimHostFile, SizeComesFromTheFileSystem) {
    const std::string dir = folder();
    std::ofstream(dir + "/five.bin", std::ios::binary) << "12345";
    uint64_t size = 0;
    ASSERT_TRUE(sim::host_file_size(dir + "/five.bin", size));
    EXPECT_EQ(size, 5u);
    // Only the return value is checked for a missing file; what size holds afterwards is left
    // open.
    EXPECT_FALSE(sim::host_file_size(dir + "/missing.bin", size));
}

} // namespace
