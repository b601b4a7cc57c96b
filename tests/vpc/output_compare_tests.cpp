// The differential tests' comparison: it must let through only the run length of a write wait
// that ran out, and name the first difference of anything else.
#include <gtest/gtest.h>

#include "tests/vpc/output_compare.h"

namespace {

// The two texts are passed as a trace in this order; the difference is the complete message
// expected, not a part of it.
struct TraceCase {
    const char *name;
    const char *sim;
    const char *vpc;
    const char *difference; // empty: taken as equal
};

// A count may differ only where the value has bit 02h: 1Eh has it, so 1000 against 1003 reads
// passes, while 00h does not. The rows after that each break one other condition: a port that is
// not a status port, values that differ, a line without a count, and a missing line.
const TraceCase TRACE_CASES[] = {
    {"equal", "W 0066 DC\nR 0066 00\n", "W 0066 DC\nR 0066 00\n", ""},
    {"full_status_run_length", "R 0066 02 x9884928\nW 0066 FE\n", "R 0066 02 x9885440\nW 0066 FE\n",
     ""},
    {"kbc_status_run_length", "R 0064 1E x1000\n", "R 0064 1E x1003\n", ""},
    {"empty_status_run_length", "R 0066 00 x16\n", "R 0066 00 x17\n",
     "--trace line 1:\n  morvi-sim: R 0066 00 x16\n  vpc:       R 0066 00 x17"},
    {"data_port_run_length", "R 0062 02 x5\n", "R 0062 02 x6\n",
     "--trace line 1:\n  morvi-sim: R 0062 02 x5\n  vpc:       R 0062 02 x6"},
    {"status_value", "R 0066 02 x5\n", "R 0066 03 x5\n",
     "--trace line 1:\n  morvi-sim: R 0066 02 x5\n  vpc:       R 0066 03 x5"},
    {"one_read_against_a_run", "R 0066 02\n", "R 0066 02 x2\n",
     "--trace line 1:\n  morvi-sim: R 0066 02\n  vpc:       R 0066 02 x2"},
    {"vpc_shorter", "W 0064 AD\nW 0064 AE\n", "W 0064 AD\n",
     "--trace line 2:\n  morvi-sim: W 0064 AE\n  vpc:       (end of file)"},
};

void PrintTo(const TraceCase &c, std::ostream *out) {
    *out << c.name;
}

class TraceComparison : public ::testing::TestWithParam<TraceCase> {};

TEST_P(TraceComparison, NamesTheFirstDifferenceOrNone) {
    const TraceCase &c = GetParam();
    // The last argument turns on the allowance for run lengths.
    EXPECT_EQ(vpctest::first_line_difference("--trace", c.sim, c.vpc, true), c.difference);
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceComparison, ::testing::ValuesIn(TRACE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// The second line would pass in a trace. With the flag off it is a difference, and the equal first
// line shows that counting starts at 1.
TEST(ScreenComparison, AllowsNoRunLengthDifference) {
    EXPECT_EQ(
        vpctest::first_line_difference("--screen", "a\nR 0066 02 x5\n", "a\nR 0066 02 x6\n", false),
        "--screen line 2:\n  morvi-sim: R 0066 02 x5\n  vpc:       R 0066 02 x6");
}

// "abc" and "abd" part at offset 2, 63h against 64h. "abc" and "ab" agree over the two bytes they
// share, so the sizes are named instead.
TEST(ByteComparison, NamesTheFirstDifferingOffsetOrTheSizes) {
    EXPECT_EQ(vpctest::first_byte_difference("--flash-out", "abc", "abc"), "");
    EXPECT_EQ(vpctest::first_byte_difference("--flash-out", "abc", "abd"),
              "--flash-out offset 0x2: morvi-sim 63, vpc 64");
    EXPECT_EQ(vpctest::first_byte_difference("--stdout", "abc", "ab"),
              "--stdout: morvi-sim wrote 3 bytes, vpc 2");
}

} // namespace
