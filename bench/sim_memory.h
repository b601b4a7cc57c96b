// Item 3 of the report, as a user runs it: morvi-sim itself, with --trace and --screen, on a
// 1 MiB and a 16 MiB image; its wall time and its peak resident memory, taken from the kernel
// when the child ends.
#ifndef MORVI_BENCH_SIM_MEMORY_H
#define MORVI_BENCH_SIM_MEMORY_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

// The goal: a 16 MiB flash traced stays under this much resident memory.
constexpr uint64_t SIM_MEMORY_GOAL_BYTES = 100'000'000;
constexpr uint32_t MEMORY_IMAGE_SIZES[] = {1u << 20, 16u << 20};

struct ChildRun {
    int exit_status = -1;
    double seconds = 0;
    uint64_t peak_resident_bytes = 0;
    // Ours when the child was forked: the kernel counts it in the child's peak until the exec,
    // so the peak is the child's own only where it is above this.
    uint64_t parent_resident_bytes = 0;
};

// Runs program with its arguments in folder, its standard output thrown away.
ChildRun run_child(const std::string &program, const std::vector<std::string> &arguments,
                   const std::string &folder);

struct MemoryRow {
    uint32_t image_bytes = 0;
    ChildRun run;
    uint64_t trace_bytes = 0;
};

// morvi-sim with --trace and --screen in folder on the first image_bytes of the speed image; the
// trace is deleted once measured.
MemoryRow run_traced(const std::string &morvi_sim, const std::string &folder, uint32_t image_bytes);

// Each image size flashed once by morvi-sim in a folder of its own under work, the trace
// deleted once measured. Best run first, while our own resident memory is small.
std::vector<MemoryRow> measure_sim_memory(const std::string &morvi_sim, const std::string &work);

// The peak resident memory of the largest image against the goal.
bool memory_goal_met(const std::vector<MemoryRow> &rows);

void write_memory_section(std::ostream &out, const std::vector<MemoryRow> &rows);

} // namespace bench

#endif
