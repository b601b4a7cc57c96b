// Item 3 of the report: how fast morvi-sim flashes a 16 MiB image, in simulated MiB per second
// of real time.
#ifndef MORVI_BENCH_HOST_SPEED_H
#define MORVI_BENCH_HOST_SPEED_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

constexpr uint32_t SPEED_IMAGE_BYTES = 16u << 20;

struct SpeedResult {
    std::vector<double> seconds; // one per repetition, in the order run
    int exit_status = -1;        // of the last repetition
    uint64_t port_accesses = 0;  // of one repetition
    double median() const;
};

// Pseudo-random, no blank block.
std::vector<uint8_t> speed_image();
// Each repetition builds a fresh simulated PC with the default options and flashes the image
// (image_file in folder) through the core in-process, as morvi-sim does without --trace.
SpeedResult measure_host_speed(const std::string &folder, const std::string &image_file,
                               int repetitions);

void write_speed_section(std::ostream &out, const SpeedResult &result);

} // namespace bench

#endif
