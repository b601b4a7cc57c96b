// A build with vpc and MORVI.EXE: the simulated PC and the shipped binary.
#include "bench/test_platforms.h"
#include "sim/host_file.h"

#include <stdexcept>

#include "bench/bench_case.h"

namespace benchtest {

namespace {

bench::TrafficRun flash_on_vpc(const sim::MachineConfig &config, const std::string &image_path,
                               const std::vector<uint8_t> &image) {
    std::vector<uint8_t> exe;
    if (!sim::read_host_file(MORVI_EXE_PATH, exe)) {
        throw std::runtime_error("cannot read " MORVI_EXE_PATH);
    }
    return bench::run_vpc(config, exe, image_path, image);
}

} // namespace

std::vector<Platform> test_platforms() {
    return {Platform{"sim", bench::run_sim}, Platform{"vpc", flash_on_vpc}};
}

} // namespace benchtest
