// A block counts as blank only when every one of its 65,536 bytes is 0xFF: a single other byte,
// wherever it lies in either half, makes it a block with data that is programmed and verified.
#include "tests/support/expectations.h"
#include "tests/support/sim_runner.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const uint16_t EC_DATA_PORT = 0x62;
const uint16_t EC_COMMAND_PORT = 0x66;
const uint8_t DATA_BYTE = 0x5A;

struct AlmostBlankCase {
    const char *name;
    size_t file_size;            // the rest of the block is the 0xFF fill
    std::vector<size_t> offsets; // the bytes that are not 0xFF
};

void PrintTo(const AlmostBlankCase &c, std::ostream *out) {
    *out << c.name;
}

std::vector<size_t> stretch(size_t from, size_t count) {
    std::vector<size_t> offsets;
    for (size_t i = 0; i < count; ++i) {
        offsets.push_back(from + i);
    }
    return offsets;
}

const AlmostBlankCase ALMOST_BLANK_CASES[] = {
    {"FirstByte", BLOCK, {0}},
    {"LastByteOfHalfA", BLOCK, {32767}},
    {"FirstByteOfHalfB", BLOCK, {32768}},
    {"LastByteOfHalfB", BLOCK, {65535}},
    {"OnlyInHalfB", BLOCK, stretch(40000, 100)},
    // Half B holds what a short file gives it, the rest is the fill.
    {"LastFileByteInHalfB", 40001, {40000}},
};

std::vector<uint8_t> almost_blank_image(const AlmostBlankCase &c) {
    std::vector<uint8_t> image(c.file_size, 0xFF);
    for (size_t offset : c.offsets) {
        image[offset] = DATA_BYTE;
    }
    return image;
}

// The bytes written to the data port, in order, repeats unfolded.
std::vector<uint8_t> data_written(const std::vector<TraceLine> &trace) {
    std::vector<uint8_t> bytes;
    for (const TraceLine &line : trace) {
        if (line.direction == 'W' && line.port == EC_DATA_PORT) {
            bytes.insert(bytes.end(), line.repeat, line.value);
        }
    }
    return bytes;
}

class AlmostBlankBlock : public ::testing::TestWithParam<AlmostBlankCase> {};

TEST_P(AlmostBlankBlock, IsProgrammedReadBackAndVerified) {
    const AlmostBlankCase &c = GetParam();
    SimRun run = flash_run(almost_blank_image(c));
    SimResult result = run_sim(run);

    EXPECT_EQ(result.status, 0) << result.stderr_text;
    EXPECT_EQ(command_bytes(result.trace, EC_COMMAND_PORT), run_requests(data_blocks(1)));
    std::vector<uint8_t> block(run.image);
    block.resize(BLOCK, 0xFF);
    EXPECT_TRUE(data_written(result.trace) == block) << "the program data is not the block";
    // The identity byte, the drop read at start-up, the whole block read back, and read once more
    // by the final pass.
    EXPECT_EQ(count_accesses(result.trace, 'R', EC_DATA_PORT), 1 + 1 + BLOCK + final_pass_reads(1));
    ASSERT_EQ(result.flash.size(), DEFAULT_TEST_FLASH_SIZE);
    for (size_t offset : c.offsets) {
        EXPECT_EQ(result.flash[offset], run.image[offset]) << "at " << offset;
    }
    EXPECT_TRUE(result.flash == flashed(run.image, 1, DEFAULT_TEST_FLASH_SIZE));
    std::vector<std::string> rows = concat(startup_rows(), progress_rows("*", "*", "*"));
    rows = concat(rows, {"", CLOSING_LINE});
    EXPECT_EQ(result.screen, screen_of(rows, 1, 15));
}

INSTANTIATE_TEST_SUITE_P(DataOnlyAt, AlmostBlankBlock, ::testing::ValuesIn(ALMOST_BLANK_CASES),
                         [](const ::testing::TestParamInfo<AlmostBlankCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
