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
    bench::TrafficRun (*flash)(const bench::FlashJob &job);
    // The same run with the instructions per data byte moved on the ready path counted from the
    // rig (besides the port instructions); null where nothing counts instructions.
    bench::TrafficRun (*flash_counting_instructions)(const bench::FlashJob &job, double *per_byte);
};

std::vector<Platform> test_platforms();

inline void PrintTo(const Platform &platform, std::ostream *out) {
    *out << platform.name;
}

} // namespace benchtest

#endif
