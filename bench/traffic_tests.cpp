// The port traffic of a whole flash, counted on the simulated PC and on vpc, stays within its
// goal; and the counts it rests on are right.
#include "sim/host_file.h"
#include <gtest/gtest.h>

#include <string>

#include "bench/bench_case.h"
#include "bench/test_platforms.h"
#include "bench/traffic.h"
#include "controller/ec_host_interface.h"
#include "tests/support/test_folder.h"

namespace {

constexpr uint32_t SLOW_ERASE_READS = 2560;              // ten clock reads per erase
constexpr uint32_t CASE_ERASES = bench::CASE_BLOCKS + 1; // one retry

std::string case_image_path() {
    const std::string file =
        testsupport::fresh_short_test_folder(MORVI_BENCH_TEST_TMP) + "/CASE.BIN";
    sim::write_host_file(file, bench::case_image());
    return file;
}

bench::TrafficRun flash(const benchtest::Platform &platform, const bench::Setting &setting) {
    const sim::MachineConfig config = bench::machine_config(bench::case_options(setting));
    return platform.flash(config, case_image_path(), bench::case_image());
}

class FlashTraffic : public testing::TestWithParam<benchtest::Platform> {};

TEST_P(FlashTraffic, ReadyEcStaysWithinTheGoalOverTheFloor) {
    const bench::TrafficRun run = flash(GetParam(), {"ready", {"--ec-latency", "0"}});
    EXPECT_EQ(run.exit_status, 0) << run.failure;
    EXPECT_TRUE(run.flash_holds_image);
    EXPECT_EQ(run.data_bytes, bench::CASE_DATA_BYTES);
    EXPECT_EQ(run.clock_reads, 0u);
    EXPECT_LE(bench::floor_ratio(run), bench::TRAFFIC_GOAL_RATIO);
}

// Both ways of counting the waits' clock reads must see the same reads: one per
// CLOCK_POLL_INTERVAL busy status reads of one wait.
TEST_P(FlashTraffic, SlowEraseReadsTheClockOncePerIntervalOfBusyReads) {
    const bench::TrafficRun run = flash(
        GetParam(),
        {"slow erase", {"--ec-latency", "0", "--erase-latency", std::to_string(SLOW_ERASE_READS)}});
    EXPECT_EQ(run.exit_status, 0) << run.failure;
    EXPECT_EQ(run.clock_reads, CASE_ERASES * (SLOW_ERASE_READS / CLOCK_POLL_INTERVAL));
}

INSTANTIATE_TEST_SUITE_P(Platforms, FlashTraffic, testing::ValuesIn(benchtest::test_platforms()),
                         [](const testing::TestParamInfo<benchtest::Platform> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
