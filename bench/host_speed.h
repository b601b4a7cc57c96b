// Item 3 of the report: how fast morvi-sim flashes a 1 MiB and a 16 MiB image, in simulated MiB
// per second of real time.
#ifndef MORVI_BENCH_HOST_SPEED_H
#define MORVI_BENCH_HOST_SPEED_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

constexpr uint32_t SPEED_IMAGE_BYTES = 16u << 20;
// The image sizes measured: its first 1 MiB and the whole of it.
constexpr uint32_t SPEED_SIZES[] = {1u << 20, SPEED_IMAGE_BYTES};

struct SpeedResult {
    uint32_t image_bytes = 0;
    std::vector<double> seconds; // one per repetition, in the order run
    int exit_status = -1;        // of the last repetition
    uint64_t port_accesses = 0;  // of one repetition
    double median() const;
};

// The first bytes of an image of pseudo-random bytes (no blank block) into the file at path,
// through a small buffer: the bench's own resident memory counts in a child's peak.
bool write_speed_image(const std::string &path, uint32_t bytes);
// Each repetition builds a fresh simulated PC with the default options and flashes the image
// (image_file in folder, image_bytes long) through the core in-process, as morvi-sim does
// without --trace.
SpeedResult measure_host_speed(const std::string &folder, const std::string &image_file,
                               uint32_t image_bytes, int repetitions);

void write_speed_section(std::ostream &out, const std::vector<SpeedResult> &results);

} // namespace bench

#endif
