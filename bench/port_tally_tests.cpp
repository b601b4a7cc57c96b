// How the tally sorts single accesses made straight on the simulated bus.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "bench/port_tally.h"
#include "sim/ec_interface.h"
#include "sim/kbc_model.h"
#include "sim/machine.h"
#include "sim/pit.h"

namespace {

// What the tally makes of a few accesses straight on the bus.
struct Access {
    bool write;
    uint16_t port;
    // Used for writes only; a read ignores it.
    uint8_t value;
};

struct TallyCase {
    const char *name;
    std::vector<Access> accesses;
    // The expected counts, in the order the cases below list them. The EC data count is not among
    // them.
    uint64_t traced, ec_status, ec_busy_status, pit_in_waits, pit_elsewhere;
};

// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const TallyCase &tally_case, std::ostream *out) {
    *out << tally_case.name;
}

class PortTallyCounts : public testing::TestWithParam<TallyCase> {};

TEST_P(PortTallyCounts, SortsEachAccess) {
    sim::MachineConfig config;
    // After a request byte two status reads show the EC busy and the third shows it ready, which
    // the expected counts below rely on.
    config.ec_latency = 2;
    sim::Machine machine(config);
    bench::PortTally tally(machine);
    for (const Access &access : GetParam().accesses) {
        if (access.write) {
            machine.bus().write(access.port, access.value);
        } else {
            // The value read is dropped, since the tally sees it on its way through.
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

// Has to be the port of the machine's own EC, or its reads would not count as status reads.
constexpr uint16_t EC_COMMAND = sim::EC_PORT_PAIRS[0].command_port;
constexpr Access LATCH{true, sim::PIT_MODE_PORT, sim::PIT_LATCH_CHANNEL0};
constexpr Access COUNTER{false, sim::PIT_CHANNEL0_PORT, 0};
constexpr Access EC_STATUS{false, EC_COMMAND, 0};
constexpr Access ENTER{true, EC_COMMAND, sim::FLASH_ENTER};
constexpr Access KBC_STATUS{false, sim::KBC_COMMAND_PORT, 0};

// In the first case the request and the status read make 2 traced accesses, and the latch and two
// counter reads make 3 in a wait. In the second the third status read is ready, so the latch falls
// elsewhere. With no status read at all the clock also counts as elsewhere. In the last, a ready
// 8042 clears the flag although the EC would still show busy once more.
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
