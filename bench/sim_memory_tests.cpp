// morvi-sim streams its trace: a traced run twice as long keeps about the same resident memory,
// while its trace file doubles. The 16 MiB figure against the goal is the bench's, which takes
// too long for the suite.
#include <gtest/gtest.h>

#include <string>

#include "bench/sim_memory.h"
#include "tests/support/test_folder.h"

namespace {

constexpr uint32_t MIB = 1u << 20;
// What a trace kept in memory would add from 1 MiB to 2 MiB is tens of megabytes.
constexpr uint64_t MOST_GROWTH_BYTES = 8'000'000;
constexpr uint64_t LEAST_TRACE_GROWTH_BYTES = 30'000'000;

TEST(SimMemory, ATracedRunTwiceAsLongKeepsItsResidentMemory) {
    const bench::MemoryRow one = bench::run_traced(
        MORVI_BENCH_SIM, testsupport::fresh_short_test_folder(MORVI_BENCH_TEST_TMP), MIB);
    const bench::MemoryRow two = bench::run_traced(
        MORVI_BENCH_SIM, testsupport::fresh_short_test_folder(MORVI_BENCH_TEST_TMP), 2 * MIB);
    ASSERT_EQ(one.run.exit_status, 0);
    ASSERT_EQ(two.run.exit_status, 0);
    EXPECT_GT(two.trace_bytes, one.trace_bytes + LEAST_TRACE_GROWTH_BYTES);
    EXPECT_LT(two.run.peak_resident_bytes, one.run.peak_resident_bytes + MOST_GROWTH_BYTES)
        << "1 MiB: " << one.run.peak_resident_bytes
        << " bytes, 2 MiB: " << two.run.peak_resident_bytes << " bytes";
    EXPECT_LT(two.run.peak_resident_bytes, bench::SIM_MEMORY_GOAL_BYTES);
}

} // namespace
