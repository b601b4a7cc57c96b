// The disk's free space (--disk-free): INT 21h AH=36h reports it as DOS does, in whole clusters
// of 512-byte sectors, at most FFFFh of them, and a write that would take more is short.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_folder.h"
#include "tests/vpc/rig_folder.h"
#include "tests/vpc/rig_harness.h"

namespace {

using vpctest::run_program;
using vpctest::words;

constexpr uint16_t NO_DRIVE = 0xFFFF;

struct FreeCase {
    const char *name;
    uint64_t disk_free;
    std::vector<uint16_t> before; // AX BX CX DX
    uint16_t written;
    std::vector<uint16_t> after;
};

void PrintTo(const FreeCase &c, std::ostream *out) {
    *out << c.name;
}

// The cluster is the smallest that counts the disk's free space at the start in FFFFh clusters,
// at most 64 sectors; the disk holds as many clusters as were free then.
const FreeCase FREE_CASES[] = {
    {"no_limit",
     sim::DISK_FREE_UNLIMITED,
     {64, 0xFFFF, 512, 0xFFFF},
     1000,
     {64, 0xFFFF, 512, 0xFFFF}},
    {"a_megabyte_in_sectors", 1000000, {1, 1953, 512, 1953}, 1000, {1, 1951, 512, 1953}},
    {"a_hundred_megabytes_in_2k_clusters",
     100000000,
     {4, 48828, 512, 48828},
     1000,
     {4, 48827, 512, 48828}},
    {"ten_gigabytes_counted_to_ffffh",
     10737418240,
     {64, 0xFFFF, 512, 0xFFFF},
     1000,
     {64, 0xFFFF, 512, 0xFFFF}},
    {"less_than_a_sector_shown_as_none", 500, {1, 0, 512, 0}, 500, {1, 0, 512, 0}},
    {"a_full_disk", 0, {1, 0, 512, 0}, 0, {1, 0, 512, 0}},
};

class DiskFree : public vpctest::InOwnFolder<::testing::TestWithParam<FreeCase>> {};

TEST_P(DiskFree, IsReportedAsDosWouldAndBoundsTheWrites) {
    const FreeCase &c = GetParam();
    sim::MachineConfig config;
    config.disk_free = c.disk_free;
    const auto run = run_program("FREE.EXE", {"NEW.BIN"}, config);
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    std::vector<uint16_t> expected = c.before;
    expected.insert(expected.end(), {0, c.written});
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    expected.push_back(NO_DRIVE);
    EXPECT_EQ(words(run.out), expected);
    EXPECT_EQ(std::filesystem::file_size(folder_ / "NEW.BIN"), c.written);
}

INSTANTIATE_TEST_SUITE_P(Disks, DiskFree, ::testing::ValuesIn(FREE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// What the disk has left is shared by every write: the second 32 KiB finds 7232 bytes.
TEST_F(DiskFree, EndsAWriteShortWhereTheRoomEnds) {
    sim::MachineConfig config;
    config.disk_free = 40000;
    const auto run = run_program("WRITES.EXE", {"NEW.BIN"}, config);
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    EXPECT_EQ(words(run.out),
              (std::vector<uint16_t>{0, vpc::FIRST_FILE_HANDLE, vpc::DEVICE_INFO_FILE_ON_C, 0,
                                     0x8000, 0, 7232, 0, 0, 0, 1, vpc::DOS_ERROR_FILE_EXISTS}));
    EXPECT_EQ(std::filesystem::file_size(folder_ / "NEW.BIN"), 40000u);
}

} // namespace
