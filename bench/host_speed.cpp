/*
 * Times in-process flashes of an image and prints the figures as a Markdown table. The image has
 * to be written first, because the measurement is only given its name and length. Each repetition
 * then runs on a new simulated machine and appends its time to the result, and the table takes its
 * speeds from the median of those times.
 */
#include "bench/host_speed.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "bench/report_format.h"
#include "bench/traffic.h"
#include "platform/sim/sim_run.h"
#include "sim/machine.h"

namespace bench {

namespace {

constexpr uint32_t SPEED_IMAGE_SEED = 16;
constexpr double BYTES_PER_MIB = 1 << 20;
constexpr uint32_t CHUNK_BYTES = 65536;

} // namespace

double SpeedResult::median() const {
    if (seconds.empty()) {
        return 0.0;
    }
    // Sorts a copy, so seconds keeps the order run that the table prints.
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const size_t middle = sorted.size() / 2;
    // An even count averages the two middle times: 1, 2, 4 and 9 s give 3 s, while 1, 2 and 9 s
    // give 2 s.
    return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

bool write_speed_image(const std::string &path, uint32_t bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The fixed seed and one draw per byte make the file the same on each run, and a shorter image
    // is the beginning of a longer one.
    std::mt19937 random(SPEED_IMAGE_SEED);
    std::vector<char> chunk(CHUNK_BYTES);
    for (uint32_t left = bytes; left > 0 && out;) {
        const uint32_t size = left < CHUNK_BYTES ? left : CHUNK_BYTES;
        for (uint32_t i = 0; i < size; ++i) {
            chunk[i] = static_cast<char>(static_cast<uint8_t>(random()));
        }
        out.write(chunk.data(), size);
        left -= size;
    }
    // Closing flushes what is still buffered, so a write that fails only here also turns the
    // result false.
    out.close();
    return bool(out);
}

SpeedResult measure_host_speed(const std::string &folder, const std::string &image_file,
                               uint32_t image_bytes, int repetitions) {
    const InFolder in(folder);
    SpeedResult result;
    result.image_bytes = image_bytes;
    for (int i = 0; i < repetitions; ++i) {
        // The clock starts before the machine is built, so its construction is part of the time.
        const auto start = std::chrono::steady_clock::now();
        sim::Machine machine{sim::MachineConfig{}};
        machine.bus().set_tracing(false);
        result.exit_status = sim::run_morvi(machine, {"MORVI.EXE", image_file}, false).exit_status;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        result.seconds.push_back(took.count());
        result.port_accesses = machine.bus().access_count();
    }
    return result;
}

void write_speed_section(std::ostream &out, const std::vector<SpeedResult> &results) {
    out << "| image | repetitions | exit status | port accesses per run | median time | simulated "
           "MiB per second | port accesses per second | every repetition, in seconds "
           "|\n|---|---:|---:|---:|---:|---:|---:|---|\n";
    for (const SpeedResult &result : results) {
        const double median = result.median();
        out << "| " << (result.image_bytes >> 20) << " MiB | " << result.seconds.size() << " | "
            << result.exit_status << " | " << grouped(result.port_accesses) << " | "
            << fixed(median, 3) << " s | " << fixed(result.image_bytes / BYTES_PER_MIB / median, 2)
            << " | " << grouped(uint64_t(result.port_accesses / median)) << " |";
        for (double seconds : result.seconds) {
            out << " " << fixed(seconds, 3);
        }
        out << " |\n";
    }
    out << "\n";
}

} // namespace bench
