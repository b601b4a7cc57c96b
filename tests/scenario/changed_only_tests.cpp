// /C: each block is read once first; one that already equals the image is left untouched, the
// others are written as usual.
#include "tests/support/expectations.h"
#include "tests/support/screens.h"
#include "tests/support/sim_runner.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

std::vector<uint8_t> requests(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t> &part : parts) {
        append(bytes, part);
    }
    return bytes;
}

std::vector<uint8_t> first_blocks_of(const std::vector<uint8_t> &bytes, size_t blocks) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(blocks * BLOCK));
}

const std::vector<uint8_t> START = {REQUEST_ENTER, REQUEST_READ_ID};
const std::vector<uint8_t> LEAVE = {REQUEST_LEAVE};

// Four blocks, block 2 blank.
std::vector<uint8_t> four_block_image() {
    std::vector<uint8_t> image = pattern_image(4 * BLOCK);
    std::fill(image.begin() + 2 * BLOCK, image.begin() + 3 * BLOCK, 0xFF);
    return image;
}

// The flash holding the image, with one byte off in each of these blocks.
std::vector<uint8_t> flash_with_image_except(const std::vector<uint8_t> &image,
                                             const std::vector<size_t> &blocks) {
    std::vector<uint8_t> flash = flashed(image, 4, DEFAULT_TEST_FLASH_SIZE);
    for (size_t block : blocks) {
        flash[block * BLOCK + 12345] ^= 0x80;
    }
    return flash;
}

struct ChangedCase {
    const char *name;
    std::vector<size_t> differing;
    std::vector<std::string> options;
    std::string progress; // Erase and Program marks
    std::vector<uint8_t> requests;
};

const ChangedCase CHANGED_CASES[] = {
    // A re-flash of an unchanged image erases nothing, so nothing can have moved: no final pass.
    {"Unchanged", {}, {}, "----", requests({START, read_requests(4, 1), LEAVE})},
    // The final pass reads every block up to the last one written, the untouched ones too.
    {"TwoChanged",
     {1, 2},
     {},
     "-**-",
     requests({START, read_requests(1, 1), read_request(1), write_requests(1), read_request(2),
               write_requests(2, 1, false), read_request(3), final_pass(3), LEAVE})},
    // A read that comes back wrong is no proof of an equal block: it is written.
    {"FlakyReadOfAnEqualBlock",
     {},
     {"--fault", "flaky-read:1:1"},
     "-*--",
     requests({START,
               read_requests(1, 1),
               read_request(1),
               write_requests(1),
               {REQUEST_READ, 2, REQUEST_READ, 3},
               final_pass(2),
               LEAVE})},
};

TEST(ChangedOnly, LeavesABlockThatEqualsTheImageUntouched) {
    const std::vector<uint8_t> image = four_block_image();
    for (const ChangedCase &c : CHANGED_CASES) {
        SCOPED_TRACE(c.name);
        SimRun run = flash_run(image, c.options, c.name);
        run.tool_args = {"@IMAGE", "/C"};
        give_old_flash(run, flash_with_image_except(image, c.differing));
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.flash, flashed(image, 4, DEFAULT_TEST_FLASH_SIZE));
        EXPECT_EQ(command_bytes(result.trace, 0x66), c.requests);
        EXPECT_EQ(result.screen,
                  reading_flash_screen("****", progress_rows(c.progress, c.progress, "****"),
                                       {CLOSING_LINE}));
    }
}

// A block found equal is not erased, but a later block may still wrap onto it: the flash holds
// A and B of the image A, B, C, so C's read finds A, C is written over it, and only the final
// pass's read of untouched block 0 shows that the image does not fit.
TEST(ChangedOnly, AWrapOntoAnUntouchedBlockIsFoundByTheFinalPass) {
    const std::vector<uint8_t> image = pattern_image(3 * BLOCK);
    SimRun run = flash_run(image, {"--flash-size", "131072"});
    run.tool_args = {"@IMAGE", "/C"};
    give_old_flash(run, first_blocks_of(image, 2));
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(command_bytes(result.trace, 0x66),
              requests({START, read_requests(3, 1), write_requests(2), final_pass_rereading({10}),
                        LEAVE}));
    EXPECT_EQ(
        result.screen,
        reading_flash_screen("***", progress_rows("--*", "--*", "***"),
                             {"ERROR!! Block 0 was overwritten: image larger than the flash."}));
}

// With /B, only the blocks written need writing back after a failure, and only they are read
// in the restore's final pass.
TEST(ChangedOnly, WithABackupOnlyTheBlocksChangedAreWrittenBack) {
    const std::vector<uint8_t> image = pattern_image(3 * BLOCK);
    std::vector<uint8_t> old_flash = flashed(image, 3, DEFAULT_TEST_FLASH_SIZE);
    old_flash[BLOCK + 5] ^= 0x01;
    SimRun run = flash_run(image, {"--fault", "corrupt:1:100:10"});
    run.tool_args = {"@IMAGE", "/C", "/B:OLD.BIN"};
    give_old_flash(run, old_flash);
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(result.flash, old_flash);
    EXPECT_EQ(command_bytes(result.trace, 0x66),
              requests({START, read_requests(3), read_requests(1, 1), read_request(1),
                        write_requests(1, 10), write_requests(1), read_request(1), LEAVE}));
    EXPECT_EQ(result.screen, reading_flash_screen("***", progress_rows("-*", "-*", "**"),
                                                  {"ERROR!! Block 1 verify failed.",
                                                   "EC rom restored from OLD.BIN."}));
}

} // namespace
