// /V: every block the image would write is read and compared; nothing is erased or programmed.
#include "tests/support/expectations.h"
#include "tests/support/screens.h"
#include "tests/support/sim_runner.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Runs /V in the simulator against a flash prepared to match the image or to differ from it in
// chosen bits, then checks the exit status, the screen and the exact requests sent to the EC. The
// tests build the flash with flashed(), may flip a bit, and hand it over with give_old_flash
// before run_sim. Status 0 means no difference, 4 a difference and 3 a run cut short by a fault.
// Expected requests come from reading_run_requests, so a stray erase or program byte on port 0x66
// fails the comparison.
const char VERIFY_OK[] = "EC rom verify ok. Please remove all power source to reset EC.";

// Rows 9 to 11 stay empty: /V draws only the Verify row.
std::vector<std::string> verify_screen(const std::string &marks,
                                       const std::vector<std::string> &lines) {
    // The Verify row lands on row 12 and the lines start on row 14 after a blank one; a single
    // line leaves the cursor on row 15.
    std::vector<std::string> rows = concat(startup_rows(), {"", "", "Verify  :" + marks, ""});
    rows = concat(rows, lines);
    return screen_of(rows, 1, static_cast<int>(rows.size()) + 1);
}

struct VerifyCase {
    const char *name;
    std::vector<size_t> differing_blocks; // of the flash, against the 4-block image
    std::string marks;
    std::string line;
    int status;
};

// A difference does not stop the run: with blocks 1 and 3 changed all four marks are drawn,
// "*X*X", but the line names just the lowest block, 1.
const VerifyCase VERIFY_CASES[] = {
    {"AllEqual", {}, "****", VERIFY_OK, 0},
    {"TwoDiffer", {1, 3}, "*X*X", "ERROR!! Block 1 differs from the image.", 4},
    {"FirstDiffers", {0}, "X***", "ERROR!! Block 0 differs from the image.", 4},
};

TEST(VerifyOnly, ReadsAndComparesEveryBlockAndMarksEachOne) {
    std::vector<uint8_t> image = pattern_image(4 * BLOCK);
    std::fill(image.begin() + 2 * BLOCK, image.begin() + 3 * BLOCK, 0xFF); // blank: compared too
    for (const VerifyCase &c : VERIFY_CASES) {
        SCOPED_TRACE(c.name);
        SimRun run = flash_run(image, {}, c.name);
        run.tool_args = {"@IMAGE", "/V"};
        std::vector<uint8_t> flash = flashed(image, 4, DEFAULT_TEST_FLASH_SIZE);
        for (size_t block : c.differing_blocks) {
            // Flips a single bit well inside the block, for block 1 at 65536 + 40000 = 105536, so
            // a compare that looks only at a block's start would miss it.
            flash[block * BLOCK + 40000] ^= 0x01;
        }
        give_old_flash(run, flash);
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.screen, verify_screen(c.marks, {c.line}));
        // Each block is read once, a differing one too: DC 04, then 03 00 to 03 03, then FE. There
        // is no second read to confirm a difference.
        EXPECT_EQ(command_bytes(result.trace, 0x66), reading_run_requests(read_requests(4, 1)));
        EXPECT_EQ(count_accesses(result.trace, 'W', 0x62), 0u);
        // The keyboard interface must be enabled again and the interrupt masks put back also when
        // a difference was found.
        EXPECT_EQ(trace_lines(result.trace, KBC_AND_PIC_PORTS), KEYBOARD_OFF_AND_ON);
        EXPECT_EQ(result.flash, flash);
    }
}

std::string not_compared_line(size_t bytes) {
    return "WARNING: " + std::to_string(bytes) +
           " bytes at the end of the image were not compared.";
}

TEST(VerifyOnly, AnImageOfNoBlockComparesNothing) {
    SimRun run = flash_run(pattern_image(3));
    run.tool_args = {"@IMAGE", "/V"};
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 0);
    // No block moved the cursor: the line starts where the label left it.
    std::vector<std::string> rows =
        concat(startup_rows(),
               {"", "", "Verify  :", std::string(9, ' ') + VERIFY_OK, not_compared_line(3)});
    EXPECT_EQ(result.screen, screen_of(rows, 1, 15));
    // With no block to compare, the EC is still entered, identified and left: DC 04 FE.
    EXPECT_EQ(command_bytes(result.trace, 0x66), reading_run_requests({}));
}

// The stop rule leaves the same tail uncompared that a flash would leave unwritten; "verify ok"
// over it says so, as "flash ok" does. A run that found a difference has said enough.
TEST(VerifyOnly, SaysHowManyBytesAtTheEndWereNotCompared) {
    struct Case {
        const char *name;
        size_t size;
        size_t blocks;
        bool differs;
        std::vector<std::string> lines;
    };
    // A tail of 20000 bytes is left out and reported, while one of 32768 bytes counts as a third
    // block and brings no warning.
    const Case cases[] = {
        {"ShortSecondBlock", BLOCK + 20000, 1, false, {VERIFY_OK, not_compared_line(20000)}},
        {"TwoBytesPastABlock", 2 * BLOCK + 2, 2, false, {VERIFY_OK, not_compared_line(2)}},
        {"HalfBOfTheLastBlockShort", 2 * BLOCK + BLOCK / 2, 3, false, {VERIFY_OK}},
        {"Differs", BLOCK + 20000, 1, true, {"ERROR!! Block 0 differs from the image."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image = pattern_image(c.size);
        SimRun run = flash_run(image, {}, c.name);
        run.tool_args = {"@IMAGE", "/V"};
        // Only the first c.blocks blocks are copied from the image; past them the flash stays
        // 0xFF, so a tail left out of the compare is not in the flash either.
        std::vector<uint8_t> flash = flashed(image, c.blocks, DEFAULT_TEST_FLASH_SIZE);
        flash[100] ^= c.differs ? 0x01 : 0x00;
        give_old_flash(run, flash);
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, c.differs ? 4 : 0);
        // Block 0 alone can differ here, so its mark is chosen and the rest are stars. Every case
        // needs at least one block, since blocks - 1 is unsigned and would wrap at 0.
        EXPECT_EQ(result.screen,
                  verify_screen((c.differs ? "X" : "*") + marks(c.blocks - 1), c.lines));
        EXPECT_EQ(command_bytes(result.trace, 0x66),
                  reading_run_requests(read_requests(c.blocks, 1)));
    }
}

struct VerifyFailure {
    const char *name;
    std::vector<std::string> options;
    std::string marks;
    std::string line;
    int status;
    std::vector<uint8_t> requests;
};

// Both faults strike at block 1, after block 0 got its mark. The image error comes before block 1
// is requested, and the EC, still answering, is told to leave; the silent EC has already been sent
// the request for block 1.
const VerifyFailure VERIFY_FAILURES[] = {
    {"ImageReadErrorInTheSecondPass",
     {"--fault", "read-error:1:2"},
     "*",
     "ERROR!! File IMAGE.BIN read error.",
     3,
     reading_run_requests(read_requests(1, 1))},
    // A silent EC is told nothing more, not even to leave.
    {"EcStopsAnswering",
     {"--fault", "silent:1"},
     "*",
     "ERROR!! EC does not respond.",
     3,
     {REQUEST_ENTER, REQUEST_READ_ID, REQUEST_READ, 0, REQUEST_READ, 1}},
};

TEST(VerifyOnly, FailuresEndAfterTheBlocksMarked) {
    for (const VerifyFailure &c : VERIFY_FAILURES) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image = pattern_image(3 * BLOCK);
        SimRun run = flash_run(image, c.options, c.name);
        run.tool_args = {"@IMAGE", "/V"};
        // The flash equals the image, so the injected fault is the one thing that can end the run
        // with an error.
        give_old_flash(run, flashed(image, 3, DEFAULT_TEST_FLASH_SIZE));
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.screen, verify_screen(c.marks, {c.line}));
        EXPECT_EQ(command_bytes(result.trace, 0x66), c.requests);
    }
}

} // namespace
