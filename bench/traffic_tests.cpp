// The port traffic of a whole flash, counted on the simulated PC and on vpc, stays within its
// goal; and the counts it rests on are right.
#include <gtest/gtest.h>

#include <string>

#include "bench/bench_case.h"
#include "bench/port_tally.h"
#include "bench/traffic.h"
#include "bench/traffic_report.h"
#include "controller/ec_host_interface.h"
#include "sim/ec_interface.h"
#include "sim/kbc_model.h"
#include "sim/machine.h"
#include "sim/pit.h"

namespace {

constexpr uint32_t SLOW_ERASE_READS = 2560;              // ten clock reads per erase
constexpr uint32_t CASE_ERASES = bench::CASE_BLOCKS + 1; // one retry

struct Platform {
    const char *name;
    bool vpc;
};

std::string case_image_path() {
    static const std::string path = [] {
        const std::string file = std::string(MORVI_BENCH_TEST_TMP) + "/CASE.BIN";
        bench::write_file(file, bench::case_image());
        return file;
    }();
    return path;
}

bench::TrafficRun flash(const Platform &platform, const bench::Setting &setting) {
    const sim::MachineConfig config = bench::machine_config(bench::case_options(setting));
    if (!platform.vpc) {
        return bench::run_sim(config, case_image_path(), bench::case_image());
    }
    std::vector<uint8_t> exe;
    EXPECT_TRUE(bench::read_file(MORVI_EXE_PATH, exe)) << MORVI_EXE_PATH;
    return bench::run_vpc(config, exe, case_image_path(), bench::case_image());
}

class FlashTraffic : public testing::TestWithParam<Platform> {
  protected:
    void SetUp() override {
        if (GetParam().vpc && std::string(MORVI_EXE_PATH).empty()) {
            GTEST_SKIP() << "no MORVI.EXE in this build";
        }
    }
};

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

INSTANTIATE_TEST_SUITE_P(Platforms, FlashTraffic,
                         testing::Values(Platform{"sim", false}, Platform{"vpc", true}),
                         [](const testing::TestParamInfo<Platform> &info) {
                             return std::string(info.param.name);
                         });

// What the tally makes of a few accesses straight on the bus.
struct Access {
    bool write;
    uint16_t port;
    uint8_t value;
};

struct TallyCase {
    const char *name;
    std::vector<Access> accesses;
    uint64_t traced, ec_status, ec_busy_status, pit_in_waits, pit_elsewhere;
};

class PortTallyCounts : public testing::TestWithParam<TallyCase> {};

TEST_P(PortTallyCounts, SortsEachAccess) {
    sim::MachineConfig config;
    config.ec_latency = 2;
    sim::Machine machine(config);
    bench::PortTally tally(machine);
    for (const Access &access : GetParam().accesses) {
        if (access.write) {
            machine.bus().write(access.port, access.value);
        } else {
            machine.bus().read(access.port);
        }
    }
    const bench::PortCounts &counts = tally.counts();
    EXPECT_EQ(counts.traced, GetParam().traced);
    EXPECT_EQ(counts.ec_status, GetParam().ec_status);
    EXPECT_EQ(counts.ec_busy_status, GetParam().ec_busy_status);
    EXPECT_EQ(counts.pit_in_waits, GetParam().pit_in_waits);
    EXPECT_EQ(counts.pit_elsewhere, GetParam().pit_elsewhere);
}

constexpr uint16_t EC_COMMAND = sim::EC_PORT_PAIRS[0].command_port;
constexpr Access LATCH{true, sim::PIT_MODE_PORT, sim::PIT_LATCH_CHANNEL0};
constexpr Access COUNTER{false, sim::PIT_CHANNEL0_PORT, 0};
constexpr Access EC_STATUS{false, EC_COMMAND, 0};
constexpr Access ENTER{true, EC_COMMAND, sim::FLASH_ENTER};
constexpr Access KBC_STATUS{false, sim::KBC_COMMAND_PORT, 0};

INSTANTIATE_TEST_SUITE_P(
    Accesses, PortTallyCounts,
    testing::Values(
        // the EC is busy for two status reads after the request byte
        TallyCase{
            "clock_read_while_busy", {ENTER, EC_STATUS, LATCH, COUNTER, COUNTER}, 2, 1, 1, 3, 0},
        TallyCase{"busy_until_a_ready_read",
                  {ENTER, EC_STATUS, EC_STATUS, EC_STATUS, LATCH},
                  4,
                  3,
                  2,
                  0,
                  1},
        TallyCase{"clock_before_any_status", {LATCH, COUNTER}, 0, 0, 0, 0, 2},
        TallyCase{"ready_8042_ends_a_wait", {ENTER, EC_STATUS, KBC_STATUS, LATCH}, 3, 1, 1, 0, 1}),
    [](const testing::TestParamInfo<TallyCase> &info) { return std::string(info.param.name); });

} // namespace
