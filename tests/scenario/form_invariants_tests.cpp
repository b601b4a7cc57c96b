// What must hold after every run of a form, whatever went wrong: a backup, when there is one,
// is the flash as it was; a failed flash with a backup ends with the image or the backup in the
// flash, or says that it could not (exit 3); a verify or a read never erases or programs.
#include "tests/support/expectations.h"
#include "tests/support/sim_runner.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Row names such as ImageReadErrorAtBlock2 count on the image having a block 2, so a smaller image
// would leave those rows without the block they are about. The expected backup has this length
// too.
const size_t IMAGE_BLOCKS = 3;

// The first `size` bytes a reader of the flash sees from address 0: addresses wrap at its size.
std::vector<uint8_t> seen_from_0(const std::vector<uint8_t> &flash, size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        // With a flash of one BLOCK and the three-block image, offsets BLOCK and 2 * BLOCK both
        // come back to flash[0], so the expected backup holds the flash three times over. An empty
        // flash is not allowed here: the modulo would divide by zero.
        bytes[i] = flash[i % flash.size()];
    }
    return bytes;
}

// Builds the flash expected after a complete run by laying the image over a copy. The by-value
// parameter is that copy, so the caller's old flash stays intact for the comparison with a
// restored flash. Bytes past the end of the image keep their old value.
std::vector<uint8_t> written_over(std::vector<uint8_t> flash, const std::vector<uint8_t> &image) {
    for (size_t i = 0; i < image.size(); ++i) {
        // Order matters once the image wraps: in a flash of one BLOCK, image bytes 0, BLOCK and 2
        // * BLOCK all land on flash[0], and the last one written stays.
        flash[i % flash.size()] = image[i];
    }
    return flash;
}

// One run with a backup. The options go to the simulator, while the switches are added to the
// tool's own command line after /B.
struct BackupRunCase {
    const char *name;
    std::vector<std::string> options;
    std::vector<std::string> switches;
    size_t flash_size;
    int status;
};

// Rows with similar faults end differently on purpose. Of the corrupt faults, RetriedBlock ends in
// 3 and the run succeeds, BlockNeverVerifies ends in 10 and the old flash is back with status 5,
// and WriteBackFails ends in 20 and exits with 3. ImageLargerThanTheFlash has no fault at all; its
// flash of a single BLOCK is what leads to status 5.
const BackupRunCase BACKUP_RUNS[] = {
    {"Clean", {}, {}, DEFAULT_TEST_FLASH_SIZE, 0},
    {"BlockNeverVerifies", {"--fault", "corrupt:1:100:10"}, {}, DEFAULT_TEST_FLASH_SIZE, 5},
    {"WriteBackFails", {"--fault", "corrupt:2:7:20"}, {}, DEFAULT_TEST_FLASH_SIZE, 3},
    {"RetriedBlock", {"--fault", "corrupt:0:0:3"}, {}, DEFAULT_TEST_FLASH_SIZE, 0},
    {"ImageReadErrorAtBlock0", {"--fault", "read-error:0:2"}, {}, DEFAULT_TEST_FLASH_SIZE, 3},
    {"ImageReadErrorAtBlock2", {"--fault", "read-error:2:2"}, {}, DEFAULT_TEST_FLASH_SIZE, 5},
    {"ImageReadErrorBeforeAnythingIsSent",
     {"--fault", "read-error:1"},
     {},
     DEFAULT_TEST_FLASH_SIZE,
     2},
    {"DiskFullAtBlock0", {"--fault", "write-error:0"}, {}, DEFAULT_TEST_FLASH_SIZE, 3},
    {"DiskFullAtBlock2", {"--fault", "write-error:2"}, {}, DEFAULT_TEST_FLASH_SIZE, 3},
    {"FlakyRead", {"--fault", "flaky-read:1:1"}, {}, DEFAULT_TEST_FLASH_SIZE, 0},
    {"FlakyReadThenNeverVerifies",
     {"--fault", "flaky-read:1:1", "--fault", "corrupt:1:3:10"},
     {},
     DEFAULT_TEST_FLASH_SIZE,
     5},
    {"EcSilentInTheBackup", {"--fault", "silent:1"}, {}, DEFAULT_TEST_FLASH_SIZE, 3},
    {"IdentityNeverComes", {"--fault", "silent:id"}, {}, DEFAULT_TEST_FLASH_SIZE, 3},
    {"EcStuckInTheFlash", {"--fault", "stuck-ibf:1"}, {}, DEFAULT_TEST_FLASH_SIZE, 3},
    {"KbcNeverTakesDisable", {"--fault", "kbc-stuck:1"}, {}, DEFAULT_TEST_FLASH_SIZE, 2},
    {"KbcNeverTakesEnable", {"--fault", "kbc-stuck:2"}, {}, DEFAULT_TEST_FLASH_SIZE, 3},
    {"NoMemory", {"--fault", "no-memory:3"}, {}, DEFAULT_TEST_FLASH_SIZE, 2},
    {"ImageLargerThanTheFlash", {}, {}, BLOCK, 5},
    {"ChangedOnly", {}, {"/C"}, DEFAULT_TEST_FLASH_SIZE, 0},
    {"ChangedOnlyBlockNeverVerifies",
     {"--fault", "corrupt:2:9:10"},
     {"/C"},
     DEFAULT_TEST_FLASH_SIZE,
     5},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// case type. Without it a failure would show the raw bytes of the struct.
void PrintTo(const BackupRunCase &c, std::ostream *out) {
    *out << c.name;
}

class BackupRun : public ::testing::TestWithParam<BackupRunCase> {};

TEST_P(BackupRun, IsTheFlashAsItWasAndAFailedFlashEndsWithTheImageOrTheBackup) {
    const BackupRunCase &c = GetParam();
    const std::vector<uint8_t> image = pattern_image(IMAGE_BLOCKS * BLOCK);
    std::vector<std::string> options = c.options;
    // The flash size goes to the simulator for each row, and the same number sizes old_flash
    // below, so the two agree.
    options.insert(options.end(), {"--flash-size", std::to_string(c.flash_size)});
    SimRun run = flash_run(image, options, c.name);
    run.tool_args = concat({"@IMAGE", "/B:OLD.BIN"}, c.switches);
    const std::vector<uint8_t> old_flash = old_flash_pattern(c.flash_size);
    give_old_flash(run, old_flash);
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, c.status);

    bool backup_exists = false;
    const std::vector<uint8_t> backup = run_file(run, "OLD.BIN", &backup_exists);
    if (backup_exists) {
        // Comparing whole vectors checks the length as well, so a backup file cut short after one
        // block fails here. A run that left no file skips this check and is held to the erase rule
        // below.
        EXPECT_EQ(backup, seen_from_0(old_flash, IMAGE_BLOCKS * BLOCK));
    }
    // A backup that failed changed nothing: nothing is erased without a whole backup.
    const bool erased = has_request(command_bytes(result.trace, 0x66), REQUEST_ERASE);
    // Reads as "erased implies a backup": a run without an erase passes with or without the file.
    EXPECT_TRUE(!erased || backup_exists);
    const bool holds_image = result.flash == written_over(old_flash, image);
    const bool holds_old = result.flash == old_flash;
    // The branch follows the status the run returned, not the expected one. EXPECT_EQ above does
    // not stop the test, so a run with the wrong status is still held to the promise of the status
    // it gave.
    if (result.status == 0) {
        EXPECT_TRUE(holds_image);
    } else if (result.status == 5) {
        EXPECT_TRUE(holds_old);
    } else if (result.status == 2) {
        EXPECT_TRUE(holds_old);
        EXPECT_FALSE(erased);
    } else {
        // Status 3 makes no promise about the flash, so its contents are left unchecked; any
        // status other than 0, 2, 3 or 5 fails here.
        EXPECT_EQ(result.status, 3);
    }
}

struct ReadingRunCase {
    const char *name;
    std::vector<std::string> options;
    std::vector<std::string> tool_args;
};

// The rows hold no expected status because a reading run may succeed or fail; what it must not do
// is the same for all of them.
const ReadingRunCase READING_RUNS[] = {
    {"VerifyClean", {}, {"@IMAGE", "/V"}},
    {"VerifyFlakyRead", {"--fault", "flaky-read:0:1"}, {"@IMAGE", "/V"}},
    {"VerifyCorruptFault", {"--fault", "corrupt:0:0:1"}, {"@IMAGE", "/V"}},
    {"VerifyImageReadError", {"--fault", "read-error:1:2"}, {"@IMAGE", "/V"}},
    {"VerifyEcSilent", {"--fault", "silent:1"}, {"@IMAGE", "/V"}},
    {"VerifyKbcNeverTakesEnable", {"--fault", "kbc-stuck:2"}, {"@IMAGE", "/V", "1"}},
    {"ReadClean", {}, {"/R:EC.BIN", "/S:192K"}},
    {"ReadFlaky", {"--fault", "flaky-read:2:1"}, {"/R:EC.BIN", "/S:192K"}},
    {"ReadDiskFull", {"--fault", "write-error:1"}, {"/R:EC.BIN", "/S:192K"}},
    {"ReadEcSilent", {"--fault", "silent:0"}, {"/R:EC.BIN", "/S:192K"}},
    {"ReadEcStuck", {"--fault", "stuck-ibf:0"}, {"/R:EC.BIN", "/S:192K"}},
    {"Identify", {}, {"/I"}},
};

void PrintTo(const ReadingRunCase &c, std::ostream *out) {
    *out << c.name;
}

class ReadingRun : public ::testing::TestWithParam<ReadingRunCase> {};

TEST_P(ReadingRun, SendsNoEraseOrProgramRequest) {
    const ReadingRunCase &c = GetParam();
    SimRun run = flash_run(pattern_image(IMAGE_BLOCKS * BLOCK), c.options, c.name);
    run.tool_args = c.tool_args;
    const std::vector<uint8_t> old_flash = old_flash_pattern();
    give_old_flash(run, old_flash);
    SimResult result = run_sim(run);
    const std::vector<uint8_t> sent = command_bytes(result.trace, 0x66);
    EXPECT_FALSE(has_request(sent, REQUEST_ERASE));
    EXPECT_FALSE(has_request(sent, REQUEST_PROGRAM));
    // Stricter than the two request checks: no byte at all may be written to 0x62, the port beside
    // the command port 0x66.
    EXPECT_EQ(count_accesses(result.trace, 'W', 0x62), 0u);
    EXPECT_EQ(result.flash, old_flash);
}

// The case name becomes part of the test name, so GoogleTest needs it to be unique in its table
// and made of letters, digits or underscores. The tests also pass it to flash_run as the name of
// the run.
INSTANTIATE_TEST_SUITE_P(FormInvariants, BackupRun, ::testing::ValuesIn(BACKUP_RUNS),
                         [](const ::testing::TestParamInfo<BackupRunCase> &info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(FormInvariants, ReadingRun, ::testing::ValuesIn(READING_RUNS),
                         [](const ::testing::TestParamInfo<ReadingRunCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
