#include "bench/traffic.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "driver/flash_sequence.h"
#include "platform/sim/sim_run.h"
#include "sim/ec_interface.h"
#include "sim/machine.h"

namespace bench {

namespace {

// One status read and one data access.
constexpr double FLOOR_ACCESSES_PER_BYTE = 2.0;

// The simulated clock moves only by port accesses, clock reads and the two fixed delays, so
// what is left over after the other two is the clock reads' share.
uint64_t sim_clock_reads(const sim::Machine &machine) {
    const uint64_t delays_us = uint64_t(SETUP_DELAY_MS + TEARDOWN_DELAY_MS) * sim::US_PER_MS;
    const uint64_t accesses_us = machine.bus().access_count() * sim::PORT_ACCESS_US;
    return (machine.clock().now_us() - accesses_us - delays_us) / sim::CLOCK_READ_US;
}

} // namespace

uint64_t transferred_bytes(const sim::EcModel &ec) {
    uint64_t bytes = 0;
    for (const sim::EcRequest &request : ec.requests()) {
        if (request.code == sim::FLASH_PROGRAM || request.code == sim::FLASH_READ) {
            bytes += request.data_bytes;
        }
    }
    return bytes;
}

bool holds(const std::vector<uint8_t> &flash, const std::vector<uint8_t> &image) {
    return flash.size() >= image.size() && std::equal(image.begin(), image.end(), flash.begin());
}

TrafficRun run_sim(const sim::MachineConfig &config, const std::string &image_path,
                   const std::vector<uint8_t> &image) {
    sim::Machine machine(config);
    machine.bus().set_tracing(false);
    PortTally tally(machine);
    TrafficRun run;
    run.exit_status =
        sim::run_morvi(machine, {"MORVI.EXE", std::filesystem::relative(image_path).string()},
                       false)
            .exit_status;
    run.ports = tally.counts();
    run.data_bytes = transferred_bytes(machine.ec());
    run.clock_reads = sim_clock_reads(machine);
    run.flash_holds_image = holds(machine.ec().flash(), image);
    return run;
}

double floor_ratio(const TrafficRun &run) {
    if (run.data_bytes == 0) {
        return std::numeric_limits<double>::infinity(); // nothing moved is no success
    }
    return double(run.ports.traced) / (FLOOR_ACCESSES_PER_BYTE * double(run.data_bytes));
}

} // namespace bench
