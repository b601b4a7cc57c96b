// The ways a test can flash the bench case: always the core in-process on the simulated PC,
// and MORVI.EXE on vpc when the build makes both.
#ifndef MORVI_BENCH_TEST_PLATFORMS_H
#define MORVI_BENCH_TEST_PLATFORMS_H

#include <ostream>
#include <string>
#include <vector>

#include "bench/traffic.h"

namespace benchtest {

struct Platform {
    const char *name;
    bench::TrafficRun (*flash)(const sim::MachineConfig &config, const std::string &image_path,
                               const std::vector<uint8_t> &image);
};

std::vector<Platform> test_platforms();

inline void PrintTo(const Platform &platform, std::ostream *out) {
    *out << platform.name;
}

} // namespace benchtest

#endif
