// Item 6 of the report: what the SHA-256 of a record (/L) costs MORVI.EXE per byte hashed, and
// what a 16 MiB image's hash takes on the slow and the fast machine of the model.
#ifndef MORVI_BENCH_HASH_COST_H
#define MORVI_BENCH_HASH_COST_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bench/wall_estimate.h"

namespace bench {

// A plain C compression compiled for the 386 takes about 72-75: eight working variables do not
// fit its registers.
constexpr double HASH_GOAL_PER_BYTE = 75;
constexpr uint32_t HASH_LARGEST_IMAGE = 16u << 20;

struct HashCost {
    bool measured = false;
    std::string why; // when not measured
    // A verify of each image size without and with /L: the difference is the hash of the
    // image plus the record's writing, which the slope between the sizes leaves out.
    std::vector<uint32_t> sizes;
    std::vector<uint64_t> plain;
    std::vector<uint64_t> logged;
    double per_byte = 0;
};

HashCost measure_hash_cost(const std::string &work, const std::vector<uint8_t> &exe);
bool hash_goal_met(const HashCost &cost);
// The hash of a 16 MiB image at the measured instructions per byte, in seconds.
double hash_seconds(const HashCost &cost, const PcModel &pc);
void write_hash_section(std::ostream &out, const HashCost &cost);

} // namespace bench

#endif
