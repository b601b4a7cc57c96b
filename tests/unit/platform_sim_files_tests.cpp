// The file operations on host files: opening, size, whole-item reads, the read-error fault;
// creating a new file, writing it from a buffer, deleting it, the write-error fault.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/session.h"
#include "tests/support/test_folder.h"

namespace {

// ITEM * ITEMS is 4 * 8192 = 32768, so one full read fills a HALF buffer exactly.
constexpr uint16_t ITEM = 4;
constexpr uint16_t ITEMS = 8192;
constexpr uint16_t HALF = 32768;
// Filler put into the buffer before a read, to show which bytes the read left alone.
constexpr uint8_t UNTOUCHED = 0x5C;

std::string folder() {
    return testsupport::fresh_test_folder(MORVI_TEST_TMP);
}

// The byte at an index depends on the index alone, so a shorter pattern is always the start of a
// longer one. The i >> 16 term shifts the values from one 65536-byte block to the next: index 0
// gives 0, index 65536 gives 1.
std::vector<uint8_t> pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 13 + (i >> 16));
    }
    return bytes;
}

std::string write_file(const std::string &name, const std::vector<uint8_t> &bytes) {
    const std::string path = folder() + "/" + name;
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Gives each test a bound machine and a HALF buffer full of UNTOUCHED. machine_ has to be declared
// before session_, which binds it, and the allocation waits for the constructor body because it
// needs the bound session.
class PlatformSimFiles : public ::testing::Test {
  protected:
    explicit PlatformSimFiles(std::vector<sim::Fault> faults = {})
        : machine_(config(std::move(faults))), session_(machine_, true) {
        buffer_ = mem_alloc(HALF);
        buffer_fill(buffer_, UNTOUCHED, HALF);
    }
    static sim::MachineConfig config(std::vector<sim::Fault> faults) {
        sim::MachineConfig config;
        config.flash_size = 65536;
        config.faults = std::move(faults);
        return config;
    }
    // The buffer holds pattern bytes offset .. offset + HALF - 1.
    void fill_with_pattern(size_t offset) {
        // The pattern is built from index 0 and its tail is used, because the values depend on the
        // position in the whole file, not in the buffer.
        const std::vector<uint8_t> bytes = pattern(offset + HALF);
        for (uint16_t i = 0; i < HALF; ++i) {
            buffer_write_byte(buffer_, i, bytes[offset + i]);
        }
    }
    std::vector<uint8_t> buffer_bytes() {
        std::vector<uint8_t> bytes(HALF);
        for (uint16_t i = 0; i < HALF; ++i) {
            bytes[i] = buffer_read_byte(buffer_, i);
        }
        return bytes;
    }
    sim::Machine machine_;
    sim::Session session_;
    Buffer buffer_;
};

TEST_F(PlatformSimFiles, TenByteFileGivesTwoItemsAndTenBytes) {
    const std::vector<uint8_t> content = pattern(10);
    Stream stream = file_open_read(write_file("TEN.BIN", content).c_str());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(file_size(stream), 10u);
    // Only whole items are counted, 10 / 4 = 2, yet the two bytes of the unfinished third item are
    // stored as well. The count alone therefore does not tell how many bytes arrived.
    EXPECT_EQ(file_read_items(buffer_, ITEM, ITEMS, stream), 2);
    std::vector<uint8_t> expected(HALF, UNTOUCHED);
    std::copy(content.begin(), content.end(), expected.begin());
    EXPECT_EQ(buffer_bytes(), expected);
    EXPECT_EQ(file_read_items(buffer_, ITEM, ITEMS, stream), 0);
    EXPECT_EQ(buffer_bytes(), expected) << "a read at the end stores nothing";
    // The end of the file and a read error both return 0 items; file_read_failed is what tells
    // them apart.
    EXPECT_FALSE(file_read_failed(stream));
    file_close(stream);
    EXPECT_EQ(session_.files().open_count(), 0);
}

TEST_F(PlatformSimFiles, ReadsFollowOnFromEachOther) {
    const std::vector<uint8_t> content = pattern(HALF + 6);
    Stream stream = file_open_read(write_file("A.BIN", content).c_str());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(file_read_items(buffer_, ITEM, ITEMS, stream), ITEMS);
    EXPECT_EQ(buffer_bytes(), std::vector<uint8_t>(content.begin(), content.begin() + HALF));
    // Six bytes are left after the first 32768: one whole item and two bytes over. They replace
    // indexes 0 to 5 of the buffer, and index 6 still holds what the first read put there.
    EXPECT_EQ(file_read_items(buffer_, ITEM, ITEMS, stream), 1);
    EXPECT_EQ(buffer_read_byte(buffer_, 5), content[HALF + 5]);
    EXPECT_EQ(buffer_read_byte(buffer_, 6), content[6]) << "rest of the buffer as it was";
    file_close(stream);
}

TEST_F(PlatformSimFiles, NameIsUsedAsTyped) {
    // The percent signs would alter the name if it were ever used as a format string.
    const std::string path = write_file("A%sB%X.BIN", pattern(8));
    Stream stream = file_open_read(path.c_str());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(file_size(stream), 8u);
    file_close(stream);
}

TEST_F(PlatformSimFiles, EmptyFileOpensWithSizeZero) {
    // An empty file is not a failure to open: it gives a stream, a size of 0 and reads of 0 items.
    Stream stream = file_open_read(write_file("EMPTY.BIN", {}).c_str());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(file_size(stream), 0u);
    EXPECT_EQ(file_read_items(buffer_, ITEM, ITEMS, stream), 0);
    file_close(stream);
}

struct UnopenableCase {
    const char *name;
    // A function and not a string, because the parameter is built before the test runs and the
    // files should be made only inside the test.
    std::function<std::string()> make_path;
};

// Takes the fixture's machine and buffer from one base and the parameter from the other, as a
// TEST_P on an existing fixture needs.
class PlatformSimUnopenable : public PlatformSimFiles,
                              public ::testing::WithParamInterface<UnopenableCase> {};

// A failed open must also leave no entry behind, so the open count stays 0.
TEST_P(PlatformSimUnopenable, GivesNoStream) {
    EXPECT_EQ(file_open_read(GetParam().make_path().c_str()), nullptr);
    EXPECT_EQ(session_.files().open_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PlatformSimUnopenable,
    ::testing::Values(UnopenableCase{"Missing", [] { return folder() + "/NONE.BIN"; }},
                      UnopenableCase{"Directory", [] { return folder(); }},
                      UnopenableCase{
                          "UnderAFile",
                          [] { return write_file("FILE.BIN", pattern(4)) + "/INNER.BIN"; }},
                      UnopenableCase{"Empty", [] { return std::string(); }}),
    [](const auto &info) { return std::string(info.param.name); });

struct DiskFileCase {
    const char *name;
    std::function<std::string()> make_path;
    // What file_is_disk_file must answer: true for a regular file even when it is empty, false for
    // a FIFO or a device, although these open as well.
    bool disk_file;
};

class PlatformSimDiskFile : public PlatformSimFiles,
                            public ::testing::WithParamInterface<DiskFileCase> {};

// A FIFO with no writer opens at once, and reads from it would wait again afterwards.
TEST_P(PlatformSimDiskFile, IsARegularFileOnly) {
    Stream stream = file_open_read(GetParam().make_path().c_str());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(file_is_disk_file(stream), GetParam().disk_file);
    EXPECT_EQ(::fcntl(stream->descriptor, F_GETFL) & O_NONBLOCK, 0);
    file_close(stream);
    EXPECT_EQ(session_.files().open_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PlatformSimDiskFile,
    ::testing::Values(DiskFileCase{"Regular", [] { return write_file("A.BIN", pattern(4)); }, true},
                      DiskFileCase{"Empty", [] { return write_file("E.BIN", {}); }, true},
                      DiskFileCase{"Fifo",
                                   [] {
                                       // mkfifo fails when the name is taken, so a FIFO left there
                                       // is removed first; the result of unlink does not matter.
                                       const std::string path = folder() + "/FIFO.BIN";
                                       ::unlink(path.c_str());
                                       EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
                                       return path;
                                   },
                                   false},
                      DiskFileCase{"DevZero", [] { return std::string("/dev/zero"); }, false},
                      DiskFileCase{"DevNull", [] { return std::string("/dev/null"); }, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PlatformSimFiles, UnreadableFileGivesNoStream) {
    // Root is not held back by permission bits, so the open would succeed and the test would prove
    // nothing.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads a file of mode 000";
    }
    const std::string path = write_file("LOCKED.BIN", pattern(4));
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    EXPECT_EQ(file_open_read(path.c_str()), nullptr);
}

// --- read-error ---

struct ReadErrorCase {
    const char *name;
    // Counted from 0 in blocks of 65536 bytes, which is two reads of HALF each.
    uint32_t failing_block;
    size_t file_size;
    int good_halves;  // halves read in full before the failing read
    bool retry_fails; // the same read again; from the start of the file it begins a new pass
};

class PlatformSimReadError : public PlatformSimFiles,
                             public ::testing::WithParamInterface<ReadErrorCase> {
  protected:
    // The parameter is set before the fixture is constructed, so the base class can already be
    // given a fault made from it.
    PlatformSimReadError()
        : PlatformSimFiles({{sim::FaultKind::ReadError, GetParam().failing_block}}) {}
};

TEST_P(PlatformSimReadError, FailsTheReadOfTheBlocksFirstHalf) {
    const std::vector<uint8_t> content = pattern(GetParam().file_size);
    Stream stream = file_open_read(write_file("IMG.BIN", content).c_str());
    ASSERT_NE(stream, nullptr);
    for (int half = 0; half < GetParam().good_halves; ++half) {
        ASSERT_EQ(file_read_items(buffer_, ITEM, ITEMS, stream), ITEMS) << half;
    }
    EXPECT_FALSE(file_read_failed(stream));
    // Clears what the good halves left, so that the check below can show the failing read stored
    // nothing.
    buffer_fill(buffer_, UNTOUCHED, HALF);
    EXPECT_EQ(file_read_items(buffer_, ITEM, ITEMS, stream), 0);
    EXPECT_TRUE(file_read_failed(stream));
    EXPECT_EQ(buffer_bytes(), std::vector<uint8_t>(HALF, UNTOUCHED)) << "nothing stored";
    // A failed read does not move the position. For block 0 the retry starts at offset 0 again,
    // which counts as a new pass that the fault no longer hits, so it reads in full. For blocks 1
    // and 2 it is still the same pass and fails again.
    EXPECT_EQ(file_read_items(buffer_, ITEM, ITEMS, stream), GetParam().retry_fails ? 0 : ITEMS);
    file_close(stream);
}

// Block n fails after 2 * n good halves. In the last case the file has 131073 bytes, so block 2
// holds a single byte, and that is enough for the fault to strike.
INSTANTIATE_TEST_SUITE_P(Blocks, PlatformSimReadError,
                         ::testing::Values(ReadErrorCase{"Block0", 0, 3 * 65536, 0, false},
                                           ReadErrorCase{"Block1", 1, 3 * 65536, 2, true},
                                           ReadErrorCase{"Block2OneByteIn", 2, 2 * 65536 + 1, 4,
                                                         true}),
                         [](const auto &info) { return std::string(info.param.name); });

class PlatformSimReadErrorPastTheEnd : public PlatformSimFiles {
  protected:
    PlatformSimReadErrorPastTheEnd() : PlatformSimFiles({{sim::FaultKind::ReadError, 1}}) {}
};

// The file is exactly 65536 bytes long, so block 1 would start at its end. The third read has no
// bytes to fetch and reports the end of the file, not the fault set for block 1.
TEST_F(PlatformSimReadErrorPastTheEnd, IsTheEndOfTheFileWhenNoBytesWouldCome) {
    Stream stream = file_open_read(write_file("IMG.BIN", pattern(65536)).c_str());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(file_read_items(buffer_, ITEM, ITEMS, stream), ITEMS);
    EXPECT_EQ(file_read_items(buffer_, ITEM, ITEMS, stream), ITEMS);
    EXPECT_EQ(file_read_items(buffer_, ITEM, ITEMS, stream), 0);
    EXPECT_FALSE(file_read_failed(stream));
    file_close(stream);
}

// --- passes: each read from the start of the file begins one ---

TEST_F(PlatformSimFiles, ReadThroughGoesBackToTheStart) {
    // The length is not a multiple of the item size: the last 5 bytes are one item and one byte,
    // which the read-through has to accept as a good end.
    const std::vector<uint8_t> content = pattern(3 * 65536 + 5);
    Stream stream = file_open_read(write_file("IMG.BIN", content).c_str());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(file_read_through(stream, nullptr, nullptr), READ_THROUGH_OK);
    // There is no rewind here: this read gets the first bytes only because the read-through put
    // the position back to the start.
    EXPECT_EQ(file_read_items(buffer_, ITEM, ITEMS, stream), ITEMS);
    EXPECT_EQ(buffer_bytes(), std::vector<uint8_t>(content.begin(), content.begin() + HALF));
    EXPECT_FALSE(file_read_failed(stream));
    file_close(stream);
}

struct PassCase {
    const char *name;
    // Counted from 1. In the test below the read-through is pass 1 and the reads after it are pass
    // 2.
    uint32_t fault_pass;
    bool read_through_passes;
    bool second_pass_fails; // the reads after the read-through, at block 1
};

class PlatformSimReadPass : public PlatformSimFiles,
                            public ::testing::WithParamInterface<PassCase> {
  protected:
    // The fault names block 1 in its second field and the pass it belongs to in its fifth.
    PlatformSimReadPass()
        : PlatformSimFiles({{sim::FaultKind::ReadError, 1, 0, 0, GetParam().fault_pass}}) {}
};

TEST_P(PlatformSimReadPass, AReadErrorHitsOnlyInItsPass) {
    Stream stream = file_open_read(write_file("IMG.BIN", pattern(3 * 65536)).c_str());
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(file_read_through(stream, nullptr, nullptr) == READ_THROUGH_OK,
              GetParam().read_through_passes);
    // When the fault hits pass 1, the read-through itself fails and there is no second pass to
    // look at, so the test ends after checking the failure flag.
    if (!GetParam().read_through_passes) {
        EXPECT_TRUE(file_read_failed(stream));
        file_close(stream);
        return;
    }
    EXPECT_EQ(file_read_items(buffer_, ITEM, ITEMS, stream), ITEMS);
    EXPECT_EQ(file_read_items(buffer_, ITEM, ITEMS, stream), ITEMS);
    // The two reads before this one cover block 0; this one starts block 1, where a fault of pass
    // 2 has to strike.
    EXPECT_EQ(file_read_items(buffer_, ITEM, ITEMS, stream),
              GetParam().second_pass_fails ? 0 : ITEMS);
    EXPECT_EQ(file_read_failed(stream), GetParam().second_pass_fails);
    file_close(stream);
}

// With pass 3 the fault never strikes, as the test starts from the beginning of the file only
// twice.
INSTANTIATE_TEST_SUITE_P(Passes, PlatformSimReadPass,
                         ::testing::Values(PassCase{"Check", 1, false, false},
                                           PassCase{"Flash", 2, true, true},
                                           PassCase{"Third", 3, true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PlatformSimFiles, AReadPastTheBufferStopsTheRun) {
    Stream stream = file_open_read(write_file("IMG.BIN", pattern(8)).c_str());
    ASSERT_NE(stream, nullptr);
    // 8193 items of 4 bytes are 32772, four more than the buffer holds. The file has only 8 bytes,
    // so it is the size asked for that is checked, not what would arrive.
    EXPECT_DEATH(file_read_items(buffer_, ITEM, ITEMS + 1, stream), "past the end");
    file_close(stream);
}

// --- files the tool writes ---

std::vector<uint8_t> host_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // The stream buffer iterator takes the bytes as they are, white space included. A file that
    // cannot be opened gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(PlatformSimFiles, CreateNewWritesTheFirstBytesOfEachBuffer) {
    const std::string path = folder() + "/BACKUP.BIN";
    Stream stream = nullptr;
    ASSERT_EQ(file_create_new(path.c_str(), &stream), CREATE_OK);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(file_is_disk_file(stream));
    fill_with_pattern(0);
    EXPECT_TRUE(file_write_buffer(stream, buffer_, HALF));
    // Continues the pattern where the first write stopped, so that the finished file must equal
    // one unbroken pattern of 32768 + 10 bytes.
    fill_with_pattern(HALF);
    EXPECT_TRUE(file_write_buffer(stream, buffer_, 10));
    // A write of 0 bytes succeeds and adds nothing to the file.
    EXPECT_TRUE(file_write_buffer(stream, buffer_, 0));
    EXPECT_EQ(session_.files().open_count(), 1);
    file_close(stream);
    EXPECT_EQ(session_.files().open_count(), 0);
    // The file is compared only after file_close, so the whole of it must be on the host by then.
    EXPECT_EQ(host_file(path), pattern(HALF + 10));
}

// The image, the backup being written and the backup read back for a restore.
TEST_F(PlatformSimFiles, ThreeFilesAreOpenAtOnce) {
    const std::vector<uint8_t> image = pattern(65536);
    Stream image_stream = file_open_read(write_file("IMAGE.BIN", image).c_str());
    ASSERT_NE(image_stream, nullptr);
    const std::string path = folder() + "/BACKUP.BIN";
    Stream backup = nullptr;
    ASSERT_EQ(file_create_new(path.c_str(), &backup), CREATE_OK);
    ASSERT_EQ(file_read_items(buffer_, ITEM, ITEMS, image_stream), ITEMS);
    ASSERT_TRUE(file_write_buffer(backup, buffer_, HALF));
    // The backup is still open for writing here, so its bytes have to be visible to a second
    // stream before it is closed.
    Stream read_back = file_open_read(path.c_str());
    ASSERT_NE(read_back, nullptr);
    EXPECT_EQ(session_.files().open_count(), 3);
    // Wipes the image's bytes, so that a match below can only come from reading the backup.
    buffer_fill(buffer_, UNTOUCHED, HALF);
    EXPECT_EQ(file_read_items(buffer_, ITEM, ITEMS, read_back), ITEMS);
    EXPECT_EQ(buffer_bytes(), std::vector<uint8_t>(image.begin(), image.begin() + HALF));
    file_close(read_back);
    file_close(backup);
    file_close(image_stream);
    // The total counts files opened over the whole session and does not go down when they are
    // closed.
    EXPECT_EQ(session_.files().opened_total(), 3);
}

struct ExistingCase {
    const char *name;
    std::function<std::string()> make_path;
};

void PrintTo(const ExistingCase &c, std::ostream *out) {
    *out << c.name;
}

class PlatformSimCreateExisting : public PlatformSimFiles,
                                  public ::testing::WithParamInterface<ExistingCase> {};

// Never overwritten, not even opened.
TEST_P(PlatformSimCreateExisting, GivesCreateExistsAndLeavesTheNameAlone) {
    const std::string path = GetParam().make_path();
    // lstat looks at the link itself; stat would follow it and fail for the dangling one.
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    // Starts as a non-null pointer that is never followed, to prove that the call itself sets the
    // stream to null when it refuses.
    Stream stream = reinterpret_cast<Stream>(&before);
    EXPECT_EQ(file_create_new(path.c_str(), &stream), CREATE_EXISTS);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(session_.files().open_count(), 0);
    // The total is checked besides the open count, because a file opened and closed again within
    // the call would leave only the total raised.
    EXPECT_EQ(session_.files().opened_total(), 0);
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    // The same inode shows that the name was not replaced, the same size that the file was not
    // truncated.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlatformSimCreateExisting,
    ::testing::Values(
        ExistingCase{"File", [] { return write_file("OLD.BIN", pattern(100)); }},
        ExistingCase{"EmptyFile", [] { return write_file("EMPTY.BIN", {}); }},
        ExistingCase{"Folder", [] { return folder(); }},
        ExistingCase{"DanglingLink",
                     [] {
                         const std::string path = folder() + "/LINK.BIN";
                         // The link's target does not exist, but the name does, and that is what
                         // counts. A create that followed the link would make NOWHERE.BIN.
                         EXPECT_EQ(::symlink((folder() + "/NOWHERE.BIN").c_str(), path.c_str()), 0);
                         return path;
                     }},
        ExistingCase{"LinkToAFile",
                     [] {
                         const std::string path = folder() + "/LINK.BIN";
                         // symlink takes the target first and the new link second.
                         EXPECT_EQ(
                             ::symlink(write_file("OLD.BIN", pattern(9)).c_str(), path.c_str()), 0);
                         return path;
                     }}),
    [](const auto &info) { return std::string(info.param.name); });

class PlatformSimCreateDevice : public PlatformSimFiles,
                                public ::testing::WithParamInterface<ExistingCase> {};

// Handed over open, as DOS opens NUL or CON, for the caller to refuse; nothing waits for it.
TEST_P(PlatformSimCreateDevice, GivesTheDeviceOpenAndNoDiskFile) {
    const std::string path = GetParam().make_path();
    Stream stream = nullptr;
    // The same call answers CREATE_EXISTS for an ordinary file that is already there, so CREATE_OK
    // alone does not mean that a new file was made. The caller has to ask file_is_disk_file as
    // well.
    ASSERT_EQ(file_create_new(path.c_str(), &stream), CREATE_OK);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(file_is_disk_file(stream));
    EXPECT_EQ(session_.files().open_count(), 1);
    // Such a stream counts as opened for reading, so a write stops the run. That happens in the
    // child process, and the stream is still open here and has to be closed.
    EXPECT_DEATH(file_write_buffer(stream, buffer_, 1), "write to a file opened for reading");
    file_close(stream);
    EXPECT_EQ(session_.files().open_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlatformSimCreateDevice,
    ::testing::Values(ExistingCase{"Fifo",
                                   [] {
                                       const std::string path = folder() + "/FIFO.BIN";
                                       EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
                                       return path;
                                   }},
                      ExistingCase{"DevNull", [] { return std::string("/dev/null"); }},
                      ExistingCase{"DevZero", [] { return std::string("/dev/zero"); }}),
    [](const auto &info) { return std::string(info.param.name); });

struct UncreatableCase {
    const char *name;
    // Called inside the test, so a file that the path runs through is made there and not when the
    // parameters are built.
    std::function<std::string()> make_path;
};

void PrintTo(const UncreatableCase &c, std::ostream *out) {
    *out << c.name;
}

class PlatformSimCreateFails : public PlatformSimFiles,
                               public ::testing::WithParamInterface<UncreatableCase> {};

TEST_P(PlatformSimCreateFails, GivesCreateFailed) {
    const std::string path = GetParam().make_path();
    Stream stream = nullptr;
    EXPECT_EQ(file_create_new(path.c_str(), &stream), CREATE_FAILED);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(session_.files().open_count(), 0);
    struct stat status {};
    // Looks at the name itself after the failure: lstat must find nothing, not even an empty file
    // or a link.
    EXPECT_NE(::lstat(path.c_str(), &status), 0) << "nothing made";
}

// The failures come from a missing parent, a parent that is a file, no name at all, and a name of
// 304 characters, where common Linux file systems allow 255 bytes.
INSTANTIATE_TEST_SUITE_P(
    Names, PlatformSimCreateFails,
    ::testing::Values(
        UncreatableCase{"MissingFolder", [] { return folder() + "/NONE/NEW.BIN"; }},
        UncreatableCase{"UnderAFile",
                        [] { return write_file("FILE.BIN", pattern(4)) + "/NEW.BIN"; }},
        UncreatableCase{"Empty", [] { return std::string(); }},
        UncreatableCase{"NameTooLong",
                        [] { return folder() + "/" + std::string(300, 'N') + ".BIN"; }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PlatformSimFiles, ReadOnlyFolderGivesCreateFailed) {
    // Root may write to the folder whatever its mode, so the create would succeed.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root creates files in a folder of mode 555";
    }
    const std::string locked = folder() + "/LOCKED";
    std::filesystem::create_directory(locked);
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    Stream stream = nullptr;
    // An EXPECT and not an ASSERT, so that the mode is put back below even when this check fails.
    EXPECT_EQ(file_create_new((locked + "/NEW.BIN").c_str(), &stream), CREATE_FAILED);
    // Makes the folder writable again; otherwise files could not be made or removed in it later.
    ASSERT_EQ(chmod(locked.c_str(), 0755), 0);
}

TEST_F(PlatformSimFiles, DeleteRemovesAFileAndNothingElse) {
    const std::string path = folder() + "/BACKUP.BIN";
    Stream stream = nullptr;
    ASSERT_EQ(file_create_new(path.c_str(), &stream), CREATE_OK);
    file_close(stream);
    EXPECT_TRUE(file_delete(path.c_str()));
    EXPECT_FALSE(std::filesystem::exists(path));
    // Deleting a name that is gone, or a folder, returns false and does not stop the run.
    EXPECT_FALSE(file_delete(path.c_str())) << "gone already";
    EXPECT_FALSE(file_delete(folder().c_str())) << "a folder";
    EXPECT_TRUE(std::filesystem::is_directory(folder()));
}

TEST_F(PlatformSimFiles, AWriteToTheImageStopsTheRun) {
    Stream stream = file_open_read(write_file("IMG.BIN", pattern(8)).c_str());
    ASSERT_NE(stream, nullptr);
    // Four bytes lie well within the buffer, so only the direction of the stream can be what stops
    // the run.
    EXPECT_DEATH(file_write_buffer(stream, buffer_, 4), "write to a file opened for reading");
    file_close(stream);
}

TEST_F(PlatformSimFiles, AReadFromACreatedFileStopsTheRun) {
    Stream stream = nullptr;
    ASSERT_EQ(file_create_new((folder() + "/NEW.BIN").c_str(), &stream), CREATE_OK);
    EXPECT_DEATH(file_read_items(buffer_, ITEM, ITEMS, stream),
                 "read from a file the tool created");
    // Going back to the start counts as reading too, so it is refused for a created file just like
    // the read above.
    EXPECT_DEATH(file_rewind(stream), "read from a file the tool created");
    file_close(stream);
}

// --- write-error: the disk is full once the file reaches BLOCK's data ---

struct WriteErrorCase {
    const char *name;
    // Counted from 0: the file can grow to full_block * 65536 bytes and no further.
    uint32_t full_block;
    std::vector<uint16_t> counts; // one write each, of the pattern's next bytes
    // One result for each entry of counts, in the same order; both lists must have the same
    // length, as the test indexes them together.
    std::vector<bool> results;
    // The length left on the host, with the part of a short write that still fitted.
    size_t file_size;
};

void PrintTo(const WriteErrorCase &c, std::ostream *out) {
    *out << c.name;
}

class PlatformSimWriteError : public PlatformSimFiles,
                              public ::testing::WithParamInterface<WriteErrorCase> {
  protected:
    PlatformSimWriteError()
        : PlatformSimFiles({{sim::FaultKind::WriteError, GetParam().full_block}}) {}
};

TEST_P(PlatformSimWriteError, WritesShortOnceTheBytesReachTheBlock) {
    const std::string path = folder() + "/BACKUP.BIN";
    Stream stream = nullptr;
    ASSERT_EQ(file_create_new(path.c_str(), &stream), CREATE_OK);
    size_t offset = 0;
    for (size_t i = 0; i < GetParam().counts.size(); ++i) {
        // Each write gets the bytes that belong at its place in the file, so whatever is stored
        // must be the start of one unbroken pattern.
        fill_with_pattern(offset);
        EXPECT_EQ(file_write_buffer(stream, buffer_, GetParam().counts[i]), GetParam().results[i])
            << "write " << i;
        // Advances by the count asked for, even after a short write. This does no harm to the
        // comparison, because once a write falls short the later ones add nothing.
        offset += GetParam().counts[i];
    }
    file_close(stream);
    // The bytes that fitted before the disk was full stay in the file; a failed write does not
    // take them back.
    EXPECT_EQ(host_file(path), pattern(GetParam().file_size));
}

// In Block1Inside two writes bring the file to 60000 bytes. The third has room for only 5536 of
// its 30000, fills the file to 65536 and returns false, and the fourth finds no room for its 5. In
// Block0 nothing fits at all, yet a write of 0 bytes still succeeds.
INSTANTIATE_TEST_SUITE_P(
    Blocks, PlatformSimWriteError,
    ::testing::Values(
        WriteErrorCase{"Block0", 0, {HALF, 0}, {false, true}, 0},
        WriteErrorCase{
            "Block1AtAHalf", 1, {HALF, HALF, HALF, 1}, {true, true, false, false}, 65536},
        WriteErrorCase{
            "Block1Inside", 1, {30000, 30000, 30000, 5}, {true, true, false, false}, 65536},
        WriteErrorCase{"Block2",
                       2,
                       {HALF, HALF, HALF, HALF, HALF},
                       {true, true, true, true, false},
                       2 * 65536}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
