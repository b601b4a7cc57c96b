// The port traffic and the CPU work of a whole flash, counted on the simulated PC and on vpc,
// stay within their goals; and the counts they rest on are right.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bench/bench_case.h"
#include "bench/cpu_report.h"
#include "bench/forms.h"
#include "bench/test_platforms.h"
#include "bench/traffic.h"
#include "controller/ec_host_interface.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t SLOW_ERASE_READS = 2560;              // ten clock reads per erase
constexpr uint32_t CASE_ERASES = bench::CASE_BLOCKS + 1; // one retry

class FlashTraffic : public testing::TestWithParam<benchtest::Platform> {
  protected:
    // A fresh folder per test, holding the case's image.
    std::string folder() {
        const std::string path = testsupport::fresh_short_test_folder(MORVI_BENCH_TEST_TMP);
        EXPECT_TRUE(bench::write_case_image(path));
        return path;
    }
};

TEST_P(FlashTraffic, ReadyEcStaysWithinTheTrafficAndInstructionGoals) {
    const bench::FlashJob job = bench::case_job({"ready", {"--ec-latency", "0"}}, folder());
    double per_byte = 0;
    const benchtest::Platform &platform = GetParam();
    const bench::TrafficRun run = platform.flash_counting_instructions != nullptr
                                      ? platform.flash_counting_instructions(job, &per_byte)
                                      : platform.flash(job);
    EXPECT_EQ(run.exit_status, 0) << run.failure;
    EXPECT_TRUE(run.flash_holds_image);
    EXPECT_EQ(run.data_bytes, bench::CASE_DATA_BYTES);
    EXPECT_EQ(run.requests.final_pass_reads, bench::CASE_FINAL_PASS_READS);
    EXPECT_EQ(run.requests.final_pass_bytes,
              uint64_t(bench::CASE_FINAL_PASS_READS) * bench::CASE_BLOCK_SIZE);
    EXPECT_EQ(run.clock_reads, 0u);
    EXPECT_LE(bench::floor_ratio(run), bench::TRAFFIC_GOAL_RATIO);
    if (platform.flash_counting_instructions != nullptr) {
        EXPECT_GT(per_byte, 0.0);
        EXPECT_LE(per_byte, bench::CPU_GOAL_PER_BYTE);
    }
}

// Both ways of counting the waits' clock reads must see the same reads: one per
// CLOCK_POLL_INTERVAL busy status reads of one wait.
TEST_P(FlashTraffic, SlowEraseReadsTheClockOncePerIntervalOfBusyReads) {
    const bench::FlashJob job = bench::case_job(
        {"slow erase", {"--ec-latency", "0", "--erase-latency", std::to_string(SLOW_ERASE_READS)}},
        folder());
    const bench::TrafficRun run = GetParam().flash(job);
    EXPECT_EQ(run.exit_status, 0) << run.failure;
    EXPECT_EQ(run.clock_reads, CASE_ERASES * (SLOW_ERASE_READS / CLOCK_POLL_INTERVAL));
}

// /C reads each block of an unchanged image once and writes nothing, so it has no final pass:
// about a third of the traffic of the plain flash, which writes each block, reads it back and
// reads it once more in the final pass.
TEST_P(FlashTraffic, UnchangedImageUnderCMovesAtMostHalfThePlainFlashTraffic) {
    const std::string parent = folder();
    const bench::FormRun plain =
        bench::run_form(bench::plain_flash_form(), parent, GetParam().flash);
    const bench::FormRun compare =
        bench::run_form(bench::unchanged_compare_form(), parent, GetParam().flash);
    ASSERT_TRUE(plain.taken);
    EXPECT_EQ(plain.run.requests.erases, bench::FORMS_IMAGE_BLOCKS);
    EXPECT_EQ(plain.run.requests.final_pass_reads, bench::FORMS_IMAGE_BLOCKS);
    ASSERT_TRUE(compare.taken) << compare.why;
    EXPECT_EQ(compare.run.requests.erases, 0u);
    EXPECT_EQ(compare.run.requests.programs, 0u);
    EXPECT_EQ(compare.run.requests.final_pass_reads, 0u);
    EXPECT_LE(double(compare.run.ports.traced) / double(plain.run.ports.traced),
              bench::UNCHANGED_COMPARE_GOAL_RATIO);
}

INSTANTIATE_TEST_SUITE_P(Platforms, FlashTraffic, testing::ValuesIn(benchtest::test_platforms()),
                         [](const testing::TestParamInfo<benchtest::Platform> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
