// The flashing sequence end to end on the simulated PC: what reaches the EC and the 8042, what
// the flash holds afterwards, what the screen and standard output show, and the exit status.
#include "controller/ec_host_interface.h"
#include "platform/sim/sim_run.h"
#include "sim/machine.h"
#include "tests/support/dying_ec.h"
#include "tests/support/expectations.h"
#include "tests/support/sim_runner.h"
#include "tests/support/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace testsupport;

namespace {

const uint16_t EC_DATA_PORT = 0x62;
const uint16_t EC_COMMAND_PORT = 0x66;

std::vector<uint8_t> kbc_commands(const SimResult &result) {
    return command_bytes(result.trace, KBC_PORT);
}

std::vector<uint8_t> ec_requests(const SimResult &result) {
    return command_bytes(result.trace, EC_COMMAND_PORT);
}

// Every byte of the image that lies in the blocks written, and nothing beyond.
void expect_flash_holds(const SimResult &result, const std::vector<uint8_t> &image, size_t blocks) {
    std::vector<uint8_t> expected = flashed(image, blocks, DEFAULT_TEST_FLASH_SIZE);
    ASSERT_EQ(result.flash.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        if (result.flash[i] != expected[i]) {
            FAIL() << "flash differs first at address " << i << ": "
                   << static_cast<int>(result.flash[i]) << " instead of "
                   << static_cast<int>(expected[i]);
        }
    }
}

std::vector<uint8_t> without_leave(std::vector<uint8_t> requests) {
    requests.pop_back();
    return requests;
}

std::vector<std::string> success_screen(size_t blocks, const std::string &verify_marks,
                                        const std::vector<std::string> &after_closing = {}) {
    std::vector<std::string> rows =
        concat(startup_rows(), progress_rows(marks(blocks), marks(blocks), verify_marks));
    if (blocks == 0) {
        // No block moved the cursor: the closing message starts where the labels left it.
        rows.push_back(std::string(9, ' ') + CLOSING_LINE);
    } else {
        rows.push_back("");
        rows.push_back(CLOSING_LINE);
    }
    rows = concat(rows, after_closing);
    return screen_of(rows, 1, static_cast<int>(rows.size()) + 1);
}

std::string warning_line(size_t bytes) {
    return "WARNING: " + std::to_string(bytes) + " bytes at the end of the image were not written.";
}

struct SizeCase {
    size_t size;
    size_t blocks;
    size_t unwritten;
};

void PrintTo(const SizeCase &c, std::ostream *out) {
    *out << c.size << " bytes";
}

class ImageSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ImageSize, WritesTheBlocksTheStopRuleAllowsAndWarnsOfTheRest) {
    const SizeCase &c = GetParam();
    SimRun run = flash_run(pattern_image(c.size));
    SimResult result = run_sim(run);

    EXPECT_EQ(result.status, 0) << result.stderr_text;
    EXPECT_EQ(ec_requests(result), run_requests(data_blocks(c.blocks)));
    EXPECT_EQ(kbc_commands(result), (std::vector<uint8_t>{KBC_DISABLE, KBC_ENABLE}));
    EXPECT_EQ(count_accesses(result.trace, 'W', EC_DATA_PORT), c.blocks * BLOCK);
    EXPECT_EQ(count_accesses(result.trace, 'R', EC_DATA_PORT),
              1 + 1 + c.blocks * BLOCK + final_pass_reads(c.blocks));
    expect_flash_holds(result, run.image, c.blocks);
    std::vector<std::string> after;
    if (c.unwritten > 0) {
        after.push_back(warning_line(c.unwritten));
    }
    EXPECT_EQ(result.screen, success_screen(c.blocks, marks(c.blocks), after));
}

INSTANTIATE_TEST_SUITE_P(StopRule, ImageSize,
                         ::testing::Values(SizeCase{0, 0, 0}, SizeCase{3, 0, 3}, SizeCase{4, 1, 0},
                                           SizeCase{20000, 1, 0}, SizeCase{30001, 1, 0},
                                           SizeCase{65536, 1, 0}, SizeCase{65538, 1, 2},
                                           SizeCase{81920, 1, 16384}, SizeCase{98304, 2, 0},
                                           SizeCase{98306, 2, 0}, SizeCase{131072, 2, 0},
                                           SizeCase{163840, 3, 0}),
                         [](const ::testing::TestParamInfo<SizeCase> &info) {
                             return "Bytes" + std::to_string(info.param.size);
                         });

TEST(BlankBlock, IsErasedAndMarkedButNeitherProgrammedNorReadBack) {
    struct Case {
        const char *name;
        std::vector<uint8_t> image;
        std::vector<BlockPlan> plan;
    };
    std::vector<uint8_t> blank_in_file = pattern_image(3 * BLOCK);
    std::fill(blank_in_file.begin() + BLOCK, blank_in_file.begin() + 2 * BLOCK, 0xFF);
    // Block 1's first half is 0xFF in the file, its second half is the fill.
    std::vector<uint8_t> blank_by_fill = pattern_image(BLOCK + BLOCK / 2);
    std::fill(blank_by_fill.begin() + BLOCK, blank_by_fill.end(), 0xFF);
    const Case cases[] = {
        {"InFile", blank_in_file, {BlockPlan{}, BlockPlan{false, 1}, BlockPlan{}}},
        {"ByFill", blank_by_fill, {BlockPlan{}, BlockPlan{false, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimRun run = flash_run(c.image, {}, c.name);
        // The flash held data before: the blank block must come out erased.
        std::vector<uint8_t> old_flash(DEFAULT_TEST_FLASH_SIZE, 0x00);
        write_file(run_folder(run) + "/old.bin", old_flash);
        run.options = {"--flash-in", "old.bin"};
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(ec_requests(result), run_requests(c.plan));
        std::vector<uint8_t> expected = flashed(c.image, c.plan.size(), DEFAULT_TEST_FLASH_SIZE);
        std::fill(expected.begin() + static_cast<long>(c.plan.size() * BLOCK), expected.end(),
                  0x00);
        EXPECT_TRUE(result.flash == expected);
        EXPECT_EQ(result.screen, success_screen(c.plan.size(), marks(c.plan.size())));
    }
}

struct RetryCase {
    const char *name;
    const char *fault;
    int attempts;
    int status;
    std::string verify_cell;
    std::string message; // the line at row 14
};

// A 3-block image whose block 1 reads back wrong a number of times.
const RetryCase RETRY_CASES[] = {
    {"OnceInHalfA", "corrupt:1:100:1", 2, 0, "*", CLOSING_LINE},
    {"OnceInHalfB", "corrupt:1:40000:1", 2, 0, "*", CLOSING_LINE},
    {"OnceAtLastByte", "corrupt:1:65535:1", 2, 0, "*", CLOSING_LINE},
    {"Twice", "corrupt:1:7:2", 3, 0, "*", CLOSING_LINE},
    {"NineTimes", "corrupt:1:7:9", 10, 0, "*", CLOSING_LINE},
    // The tenth failure shows code 31 + 9 and ends the run.
    {"Never", "corrupt:1:32768:10", 10, 3, "(", "ERROR!! Block 1 verify failed."},
};

void PrintTo(const RetryCase &c, std::ostream *out) {
    *out << c.fault;
}

class Retry : public ::testing::TestWithParam<RetryCase> {};

TEST_P(Retry, ErasesAndProgramsTheBlockAgainUntilItVerifiesOrTheBoundIsReached) {
    const RetryCase &c = GetParam();
    SimRun run = flash_run(pattern_image(3 * BLOCK), {"--fault", c.fault});
    SimResult result = run_sim(run);

    EXPECT_EQ(result.status, c.status);
    bool verified = c.status == 0;
    std::vector<BlockPlan> plan = {BlockPlan{}, BlockPlan{true, c.attempts}};
    if (verified) {
        plan.push_back(BlockPlan{});
        EXPECT_EQ(ec_requests(result), run_requests(plan));
    } else {
        // No erase after the last failure, no block 2, no final pass; the EC still
        // leaves flash-update mode.
        EXPECT_EQ(ec_requests(result), failed_run_requests(plan));
    }
    EXPECT_EQ(kbc_commands(result), (std::vector<uint8_t>{KBC_DISABLE, KBC_ENABLE}));
    EXPECT_EQ(count_accesses(result.trace, 'W', EC_DATA_PORT),
              (verified ? 2 + c.attempts : 1 + c.attempts) * BLOCK);
    size_t blocks = verified ? 3 : 2;
    std::vector<std::string> rows =
        concat(startup_rows(), progress_rows(marks(blocks), marks(blocks),
                                             "*" + c.verify_cell + (verified ? "*" : "")));
    rows.push_back("");
    rows.push_back(c.message);
    EXPECT_EQ(result.screen, screen_of(rows, 1, 15));
    if (verified) {
        expect_flash_holds(result, run.image, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Verify, Retry, ::testing::ValuesIn(RETRY_CASES),
                         [](const ::testing::TestParamInfo<RetryCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(FlashIdentity, SelectsTheProgramOpcode) {
    struct Case {
        const char *id;
        uint8_t opcode;
    };
    const Case cases[] = {{"0xBF", OPCODE_AAI_WORD_PROGRAM},
                          {"0xBE", OPCODE_PAGE_PROGRAM},
                          {"0x00", OPCODE_PAGE_PROGRAM},
                          {"0xFF", OPCODE_PAGE_PROGRAM},
                          {"0xEF", OPCODE_PAGE_PROGRAM}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        SimRun run = flash_run(pattern_image(2 * BLOCK), {"--flash-id", c.id}, c.id);
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(ec_requests(result), run_requests(data_blocks(2), c.opcode));
        expect_flash_holds(result, run.image, 2);
    }
}

TEST(RedirectedOutput, ScreenHoldsOnlyTheProgressRowsAndTheFileAllLines) {
    SimRun run = flash_run(pattern_image(65538));
    run.redirect_stdout = true;
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.stdout_text,
              crlf_lines(concat(BANNER_ROWS, {"Input Filename: IMAGE.BIN", "Use port: 0x62/0x66",
                                              CLOSING_LINE, warning_line(2)})));
    std::vector<std::string> rows(9, "");
    rows = concat(rows, progress_rows("*", "*", "*"));
    EXPECT_EQ(result.screen, screen_of(rows, 1, 14));
}

TEST(SilentEc, EndsTheRunWithTheKeyboardEnabledAndWithoutAskingMoreOfTheEc) {
    SimRun run = flash_run(pattern_image(3 * BLOCK), {"--fault", "silent:1"});
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 3);
    std::vector<uint8_t> expected = {REQUEST_ENTER, REQUEST_READ_ID};
    append(expected, block_loop_requests(data_blocks(1)));
    append(expected, erase_request(1));
    append(expected, {REQUEST_PROGRAM, OPCODE_PAGE_PROGRAM, 1, 0, 0, REQUEST_READ, 1});
    EXPECT_EQ(ec_requests(result), expected); // no leave request: the EC is not answering
    EXPECT_EQ(kbc_commands(result), (std::vector<uint8_t>{KBC_DISABLE, KBC_ENABLE}));
    EXPECT_TRUE(ends_with(trace_lines(result.trace), KBC_ENABLING + PIC_RESTORING));
    // Sixteen read waits ran out, each ending with a read of the data port; then none.
    EXPECT_EQ(count_accesses(result.trace, 'R', EC_DATA_PORT), 1 + 1 + BLOCK + 16);
    std::vector<std::string> rows = concat(startup_rows(), progress_rows("**", "**", "*"));
    rows.push_back("");
    rows.push_back("ERROR!! EC does not respond.");
    EXPECT_EQ(result.screen, screen_of(rows, 1, 15));
}

TEST(SilentEc, AnIdentityThatNeverComesIsWaitedForOnceAndNothingIsErased) {
    SimRun run = flash_run(pattern_image(2 * BLOCK), {"--fault", "silent:id"});
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 3);
    // The probe's read, then the one read of the identity after its wait ran out.
    EXPECT_EQ(count_accesses(result.trace, 'R', EC_DATA_PORT), 2u);
    EXPECT_EQ(count_accesses(result.trace, 'W', EC_DATA_PORT), 0u);
    const std::string ec_lines = trace_lines(result.trace, {EC_DATA_PORT, EC_COMMAND_PORT});
    EXPECT_TRUE(ends_with(ec_lines, "W 0066 04\nR 0066 02\nR 0066 00\nR 0062 00\n")) << ec_lines;
    EXPECT_EQ(count_accesses(result.trace, 'R', EC_COMMAND_PORT), 1u + 3u + 65536u);
    EXPECT_TRUE(result.flash == std::vector<uint8_t>(DEFAULT_TEST_FLASH_SIZE, 0xFF));
}

TEST(StuckIbf, WriteWaitRunsOutAndTheRunEndsWithTheKeyboardEnabled) {
    struct Case {
        const char *name;
        std::vector<uint8_t> image;
        std::vector<std::string> progress;
    };
    std::vector<uint8_t> data = pattern_image(2 * BLOCK);
    std::vector<uint8_t> blank_then_data = pattern_image(3 * BLOCK);
    std::fill(blank_then_data.begin() + BLOCK, blank_then_data.begin() + 2 * BLOCK, 0xFF);
    const Case cases[] = {
        // The program request that follows block 1's erase is never taken.
        {"BeforeProgram", data, progress_rows("**", "**", "*")},
        // A blank block is only erased: block 2's erase request is the one never taken.
        {"BeforeNextErase", blank_then_data, progress_rows("***", "**", "**")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimRun run = flash_run(c.image, {"--fault", "stuck-ibf:1"}, c.name);
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 3);
        std::vector<uint8_t> expected = {REQUEST_ENTER, REQUEST_READ_ID};
        append(expected, block_loop_requests(data_blocks(1)));
        append(expected, erase_request(1));
        EXPECT_EQ(ec_requests(result), expected); // nothing more, no leave request
        EXPECT_EQ(kbc_commands(result), (std::vector<uint8_t>{KBC_DISABLE, KBC_ENABLE}));
        EXPECT_TRUE(ends_with(trace_lines(result.trace), KBC_ENABLING + PIC_RESTORING));
        std::vector<std::string> rows = concat(startup_rows(), c.progress);
        rows.push_back("");
        rows.push_back("ERROR!! EC does not respond.");
        EXPECT_EQ(result.screen, screen_of(rows, 1, 15));
    }
}

// The EC gives the last byte of its `reads`-th read request, then holds IBF for good: with the
// final pass done, the leave request is the next thing it would take.
bool after_read(const sim::EcModel &ec, int reads) {
    const std::vector<sim::EcRequest> &requests = ec.requests();
    return ec.request_count(REQUEST_READ) >= reads && requests.back().code == REQUEST_READ &&
           requests.back().data_bytes == BLOCK;
}

std::vector<std::string> screen_rows(const sim::Machine &machine) {
    std::vector<std::string> rows;
    std::istringstream text(machine.screen().render());
    for (std::string row; std::getline(text, row);) {
        rows.push_back(row);
    }
    return rows;
}

TEST(StuckIbf, LeaveRequestNeverTakenFollowsTheClosingMessageAndFailsTheRun) {
    // A short folder name, so that the file name line fits its row.
    const std::string folder = fresh_short_test_folder(MORVI_TEST_TMP);
    write_file(folder + "/IMAGE.BIN", pattern_image(BLOCK));
    for (bool redirected : {true, false}) {
        SCOPED_TRACE(redirected ? "redirected" : "on the screen");
        sim::Machine machine(config_with({}));
        // The block's read-back, then the final pass's read.
        DyingEc dying(machine, [](const sim::EcModel &ec) { return after_read(ec, 2); });
        sim::SimRun run = sim::run_morvi(
            machine, {"MORVI.EXE", path_from_here(folder + "/IMAGE.BIN")}, redirected);
        EXPECT_EQ(run.exit_status, 3);
        // The leave request was never written.
        EXPECT_EQ(command_bytes(trace_of(machine), EC_COMMAND_PORT),
                  without_leave(run_requests(data_blocks(1))));
        EXPECT_EQ(trace_lines(trace_of(machine), KBC_AND_PIC_PORTS), KEYBOARD_OFF_AND_ON);
        EXPECT_TRUE(ends_with(trace_lines(trace_of(machine)), KBC_ENABLING + PIC_RESTORING));
        const std::vector<std::string> startup = {
            "Input Filename: " + path_from_here(folder + "/IMAGE.BIN"), "Use port: 0x62/0x66"};
        if (redirected) {
            EXPECT_EQ(run.stdout_text,
                      crlf_lines(concat(concat(BANNER_ROWS, startup),
                                        {CLOSING_LINE, "ERROR!! EC does not respond."})));
        } else {
            std::vector<std::string> rows = concat(concat(BANNER_ROWS, startup), {""});
            rows = concat(rows, progress_rows("*", "*", "*"));
            rows = concat(rows, {"", CLOSING_LINE, "ERROR!! EC does not respond."});
            EXPECT_EQ(screen_rows(machine), screen_of(rows, 1, 16));
        }
    }
}

struct FailurePathCase {
    const char *name;
    std::vector<std::string> options;
    size_t image_blocks;
    int status;
    std::vector<uint8_t> requests; // to the EC command port
    std::vector<uint8_t> kbc;
    std::vector<std::string> progress;
    std::vector<std::string> lines; // from row 13 on
};

const std::vector<uint8_t> NONE = {};

std::vector<uint8_t> one_block_run() {
    return run_requests(data_blocks(1));
}

std::vector<uint8_t> enter_and_leave() {
    return {REQUEST_ENTER, REQUEST_READ_ID, REQUEST_LEAVE};
}

const FailurePathCase FAILURE_PATH_CASES[] = {
    {"NoMemory1",
     {"--fault", "no-memory:1"},
     1,
     2,
     NONE,
     NONE,
     progress_rows("", "", ""),
     {"", "ERROR!! Not enough memory."}},
    {"NoMemory4",
     {"--fault", "no-memory:4"},
     1,
     2,
     NONE,
     NONE,
     progress_rows("", "", ""),
     {"", "ERROR!! Not enough memory."}},
    {"KbcNeverTakesDisable",
     {"--fault", "kbc-stuck:1"},
     1,
     2,
     NONE,
     NONE,
     progress_rows("", "", ""),
     {"", "ERROR!! Port 60/64 does not respond."}},
    {"KbcNeverTakesEnable",
     {"--fault", "kbc-stuck:2"},
     1,
     3,
     one_block_run(),
     {KBC_DISABLE},
     progress_rows("*", "*", "*"),
     {"", CLOSING_LINE, "ERROR!! Port 60/64 does not respond."}},
    // No identity, no guess: nothing is erased, and the EC is not asked to leave.
    {"IdentityNeverComes",
     {"--fault", "silent:id"},
     2,
     3,
     {REQUEST_ENTER, REQUEST_READ_ID},
     {KBC_DISABLE, KBC_ENABLE},
     progress_rows("", "", ""),
     {"", "ERROR!! EC does not respond."}},
    // Read errors that the check before anything is sent did not meet.
    {"ReadErrorInBlock0",
     {"--fault", "read-error:0:2"},
     2,
     3,
     enter_and_leave(),
     {KBC_DISABLE, KBC_ENABLE},
     progress_rows("", "", ""),
     {"", "ERROR!! File IMAGE.BIN read error."}},
    {"ReadErrorInBlock1",
     {"--fault", "read-error:1:2"},
     2,
     3,
     failed_run_requests(data_blocks(1)),
     {KBC_DISABLE, KBC_ENABLE},
     progress_rows("*", "*", "*"),
     {"", "ERROR!! File IMAGE.BIN read error."}},
};

void PrintTo(const FailurePathCase &c, std::ostream *out) {
    *out << c.name;
}

class FailurePath : public ::testing::TestWithParam<FailurePathCase> {};

TEST_P(FailurePath, PrintsItsLineBelowTheProgressRowsAndRestoresWhatWasChanged) {
    const FailurePathCase &c = GetParam();
    SimRun run = flash_run(pattern_image(c.image_blocks * BLOCK), c.options);
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(ec_requests(result), c.requests);
    EXPECT_EQ(kbc_commands(result), c.kbc);
    std::vector<std::string> rows = concat(concat(startup_rows(), c.progress), c.lines);
    EXPECT_EQ(result.screen, screen_of(rows, 1, static_cast<int>(rows.size()) + 1));
}

INSTANTIATE_TEST_SUITE_P(Table, FailurePath, ::testing::ValuesIn(FAILURE_PATH_CASES),
                         [](const ::testing::TestParamInfo<FailurePathCase> &info) {
                             return std::string(info.param.name);
                         });

struct FinalPassCase {
    const char *name;
    std::vector<std::string> options;
    std::vector<uint8_t> image;
    std::vector<uint8_t> old_flash; // empty: erased
    int status;
    std::vector<uint8_t> requests;
    uint64_t data_reads; // at the EC's data port, the probe's and the identity's included
    std::vector<std::string> progress;
    std::string line; // at row 14
};

void PrintTo(const FinalPassCase &c, std::ostream *out) {
    *out << c.name;
}

// Image blocks made of pattern_image's blocks: 'A', 'B' and so on, or '-' for a blank block; a
// "'" after a letter changes one byte of it.
std::vector<uint8_t> image_of_blocks(const std::string &blocks) {
    const std::vector<uint8_t> pattern = pattern_image(8 * BLOCK);
    std::vector<uint8_t> image;
    for (char c : blocks) {
        if (c == '\'') {
            image[image.size() - BLOCK + 300] ^= 0x01;
        } else if (c == '-') {
            image.insert(image.end(), BLOCK, 0xFF);
        } else {
            const auto from = pattern.begin() + static_cast<long>((c - 'A') * BLOCK);
            image.insert(image.end(), from, from + static_cast<long>(BLOCK));
        }
    }
    return image;
}

const BlockPlan BLANK = {false, 1};

uint64_t data_reads(uint64_t blocks_read) {
    return 1 + 1 + blocks_read * BLOCK;
}

// After the last block, every block the run erased is read once more and compared with what it
// must hold, with no mark on the screen; a read that differs is read again, ten reads at most.
const FinalPassCase FINAL_PASS_CASES[] = {
    {"TwoBlocksOnAOneBlockFlash",
     {"--flash-size", "65536"},
     image_of_blocks("AB"),
     {},
     3,
     final_pass_run_requests(data_blocks(2), {10}),
     data_reads(2 + 10),
     progress_rows("**", "**", "**"),
     "ERROR!! Block 0 was overwritten: image larger than the flash."},
    // Two banks: the second copy of A lands on block 0 with what it held, B' on B.
    {"TwoBanksOnATwoBlockFlash",
     {"--flash-size", "131072"},
     image_of_blocks("ABAB'"),
     {},
     3,
     final_pass_run_requests(data_blocks(4), {1, 10}),
     data_reads(4 + 1 + 10),
     progress_rows("****", "****", "****"),
     "ERROR!! Block 1 was overwritten: image larger than the flash."},
    // Blank blocks 2 and 3 erase the flash's two blocks again; block 0 is blank and reads so.
    {"WrapOntoBlock1",
     {"--flash-size", "131072"},
     image_of_blocks("-A--"),
     {},
     3,
     final_pass_run_requests({BLANK, BlockPlan{}, BLANK, BLANK}, {1, 10}),
     data_reads(1 + 1 + 10),
     progress_rows("****", "****", "****"),
     "ERROR!! Block 1 was overwritten: image larger than the flash."},
    // The EC acknowledged the erase of blank block 1 and kept what it held.
    {"ErasedBlankBlockNotErased",
     {"--fault", "ignore-erase:1"},
     image_of_blocks("A-B"),
     old_flash_pattern(),
     3,
     final_pass_run_requests({BlockPlan{}, BLANK, BlockPlan{}}, {1, 10}),
     data_reads(2 + 1 + 10),
     progress_rows("***", "***", "***"),
     "ERROR!! Block 1 was not erased."},
    // A blank block is read for the first time in the pass: a read that comes back wrong once is
    // read again; one that never comes back right is the block that was not erased.
    {"FlakyFirstReadIsReadAgain",
     {"--fault", "flaky-read:0:1"},
     image_of_blocks("-A"),
     {},
     0,
     final_pass_run_requests({BLANK, BlockPlan{}}, {2, 1}),
     data_reads(1 + 2 + 1),
     progress_rows("**", "**", "**"),
     CLOSING_LINE},
    {"TenFlakyReadsEndThePass",
     {"--fault", "flaky-read:0:10"},
     image_of_blocks("-A"),
     {},
     3,
     final_pass_run_requests({BLANK, BlockPlan{}}, {10}),
     data_reads(1 + 10),
     progress_rows("**", "**", "**"),
     "ERROR!! Block 0 was not erased."},
    // The pass reads the image again from its start: a read error there is the image's.
    {"ReadErrorInThePass",
     {"--fault", "read-error:1:3"},
     image_of_blocks("AB"),
     {},
     3,
     final_pass_run_requests(data_blocks(2), {1}),
     data_reads(2 + 1),
     progress_rows("**", "**", "**"),
     "ERROR!! File IMAGE.BIN read error."},
    // Block 0 is blank, so its first read request is the pass's: the EC falls silent there, and
    // is not asked to leave.
    {"EcSilentInThePass",
     {"--fault", "silent:0"},
     image_of_blocks("-A"),
     {},
     3,
     without_leave(final_pass_run_requests({BLANK, BlockPlan{}}, {1})),
     1 + 1 + BLOCK + 16,
     progress_rows("**", "**", "**"),
     "ERROR!! EC does not respond."},
};

class FinalPass : public ::testing::TestWithParam<FinalPassCase> {};

TEST_P(FinalPass, ReadsEveryErasedBlockOnceMoreAndNamesTheOneThatLostItsImage) {
    const FinalPassCase &c = GetParam();
    SimRun run = flash_run(c.image, c.options);
    if (!c.old_flash.empty()) {
        give_old_flash(run, c.old_flash);
    }
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(ec_requests(result), c.requests);
    EXPECT_EQ(count_accesses(result.trace, 'R', EC_DATA_PORT), c.data_reads);
    EXPECT_EQ(kbc_commands(result), (std::vector<uint8_t>{KBC_DISABLE, KBC_ENABLE}));
    std::vector<std::string> rows = concat(concat(startup_rows(), c.progress), {"", c.line});
    EXPECT_EQ(result.screen, screen_of(rows, 1, 15));
}

INSTANTIATE_TEST_SUITE_P(Table, FinalPass, ::testing::ValuesIn(FINAL_PASS_CASES),
                         [](const ::testing::TestParamInfo<FinalPassCase> &info) {
                             return std::string(info.param.name);
                         });

// 100 blocks on an 80-column screen: blocks 70 and later share column 80.
TEST(WideImage, MarksPastTheRightEdgeStayInTheLastColumnAndNothingScrolls) {
    const size_t blocks = 100;
    std::vector<uint8_t> image(blocks * BLOCK, 0xFF);
    for (size_t k : {size_t{0}, size_t{50}, size_t{99}}) {
        std::vector<uint8_t> pattern = pattern_image(BLOCK);
        std::copy(pattern.begin(), pattern.end(), image.begin() + static_cast<long>(k * BLOCK));
    }
    struct Case {
        const char *name;
        std::vector<std::string> fault;
        int status;
        std::string last_verify_mark;
        std::string message;
    };
    const Case cases[] = {
        {"AllVerify", {}, 0, "*", CLOSING_LINE},
        {"LastNeverVerifies",
         {"--fault", "corrupt:99:5:10"},
         3,
         "(",
         "ERROR!! Block 63 verify failed."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimRun run = flash_run(image, {"--flash-size", "8388608"}, c.name);
        run.options.insert(run.options.end(), c.fault.begin(), c.fault.end());
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, c.status);
        std::vector<std::string> rows = concat(
            startup_rows(), progress_rows(marks(71), marks(71), marks(70) + c.last_verify_mark));
        rows.push_back("");
        rows.push_back(c.message);
        EXPECT_EQ(result.screen, screen_of(rows, 1, 15));
    }
}

TEST(ScreenSize, ProgressRowsAndMessagesFollowTheTextModeFoundAtStart) {
    struct Case {
        const char *size;
        int height;
        std::vector<std::string> rows;
        int cursor_row;
    };
    const Case cases[] = {
        {"80x50", 50,
         concat(concat(startup_rows(), progress_rows("**", "**", "**")), {"", CLOSING_LINE}), 15},
        // 40 columns: the banner's long line and the closing message wrap onto a second row.
        {"40x25",
         25,
         {"Copyright (c) morvi contributors.", "Program:MORVI.EXE    Tessaline EC flash", "tool.",
          "Date:2010/03/18", "Version:1.1", "", "", "Input Filename: IMAGE.BIN",
          "Use port: 0x62/0x66", "Erase   :**", "Program :**", "Verify  :**", "",
          "EC rom flash ok. Please remove all power", " source to reset EC."},
         16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        SimRun run = flash_run(pattern_image(2 * BLOCK), {"--screen-size", c.size}, c.size);
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.screen, screen_of(c.rows, 1, c.cursor_row, c.height));
    }
}

// The Read row of /B, /C and /R takes row 9, where a start-up line lands that wrapped on the way
// (a narrow screen, a long image name): the row is cleared before its label is drawn.
TEST(ScreenSize, TheReadRowClearsAStartUpLineThatWrappedOntoIt) {
    const std::string long_name =
        "FIRMWARE_IMAGES_OF_THE_SHOP/THE_EC_IMAGE_OF_THIS_MODEL_AS_IT_CAME_FROM_ITS_MAKER.BIN";
    const std::string long_line = "Input Filename: " + long_name;
    struct Case {
        const char *name;
        std::vector<std::string> options;
        std::vector<std::string> tool_args;
        std::vector<std::string> rows;
        int cursor_row;
    };
    const Case cases[] = {
        {"NarrowScreenWithBackup",
         {"--screen-size", "40x25"},
         {"@IMAGE", "/B:OLD.BIN"},
         {"Copyright (c) morvi contributors.", "Program:MORVI.EXE    Tessaline EC flash", "tool.",
          "Date:2010/03/18", "Version:1.1", "", "", "Input Filename: IMAGE.BIN", "Read    :**",
          "Erase   :**", "Program :**", "Verify  :**", "",
          "EC rom flash ok. Please remove all power", " source to reset EC."},
         16},
        {"LongImageNameWithChangedOnly",
         {},
         {long_name, "/C"},
         concat(BANNER_ROWS, {long_line.substr(0, 80), long_line.substr(80), "Read    :**",
                              "Erase   :**", "Program :**", "Verify  :**", "", CLOSING_LINE}),
         15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimRun run = flash_run(pattern_image(2 * BLOCK), c.options, c.name);
        run.tool_args = c.tool_args;
        std::filesystem::create_directories(run_folder(run) + "/FIRMWARE_IMAGES_OF_THE_SHOP");
        write_file(run_folder(run) + "/" + long_name, run.image);
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.screen, screen_of(c.rows, 1, c.cursor_row));
    }
}

} // namespace
