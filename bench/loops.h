// The inner loops of a profile: a back edge taken often in a phase closes a loop that runs from
// the edge's target to the end of the block that jumps back.
#ifndef MORVI_BENCH_LOOPS_H
#define MORVI_BENCH_LOOPS_H

#include <array>
#include <cstdint>
#include <vector>

#include "bench/cpu_profile.h"

namespace bench {

// Below this many trips around it in one phase, a loop is not a per-byte loop.
constexpr uint64_t HOT_LOOP_TRIPS = 16384;

struct Loop {
    std::array<bool, PHASE_COUNT> phases{}; // where it is hot; the counts below add these up
    Phase main_phase = PHASE_OTHER;         // the one with the most iterations
    uint16_t segment = 0;
    uint16_t begin = 0;         // offset of the first byte of code
    uint16_t end = 0;           // offset just past the last
    uint64_t iterations = 0;    // executions of the block the loop jumps back to
    uint64_t instructions = 0;  // of every block inside the range
    uint64_t port_accesses = 0; // of those blocks
    uint64_t pit_accesses = 0;  // of those blocks, in any phase
    // Instructions per iteration, the port instructions left out.
    double per_iteration() const;
};

// By address. Back edges to the same block make one loop, whatever the phase.
std::vector<Loop> find_loops(const CpuProfile &profile, uint64_t min_trips = HOT_LOOP_TRIPS);

// The loop's instructions in one phase, its port instructions left out; 0 where it is not hot.
uint64_t instructions_in_phase(const CpuProfile &profile, const Loop &loop, Phase phase);

// How often the instruction at this offset ran in the loop's phases, per iteration.
double executions_per_iteration(const CpuProfile &profile, const Loop &loop, uint16_t offset);

} // namespace bench

#endif
