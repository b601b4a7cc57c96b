// Item 2 of the report: what MORVI.EXE executes per data byte on the ready path, split into its
// inner loops, each named, placed in the linker map and disassembled.
#ifndef MORVI_BENCH_CPU_REPORT_H
#define MORVI_BENCH_CPU_REPORT_H

#include <ostream>
#include <string>
#include <vector>

#include "bench/cpu_profile.h"
#include "bench/disassembly.h"
#include "bench/linker_map.h"
#include "bench/loops.h"
#include "bench/traffic.h"

namespace bench {

// The goal: the tool's own work per data byte moved, on the ready path.
constexpr double CPU_GOAL_PER_BYTE = 8.0;

enum class LoopKind { Program, ReadBack, Compare, BlankCheck, Fill, Delay, Other };

struct NamedLoop {
    Loop loop;
    LoopKind kind;
    std::string where; // symbol and offset in the linker map
    std::vector<Instruction> code;
};

// Where the binary and its tools are, to name and show the loops.
struct CodeSources {
    std::string elf;
    std::string objdump;
    LinkerMap map;
};

std::vector<NamedLoop> name_loops(const std::vector<Loop> &loops, const CodeSources &sources);
const char *source_loop(LoopKind kind);

// Instructions (port instructions left out) and bytes handled, per kind of loop.
struct LoopCost {
    uint64_t instructions = 0;
    uint64_t bytes = 0;
    double per_byte() const { return bytes == 0 ? 0.0 : double(instructions) / double(bytes); }
};

struct CpuSplit {
    LoopCost program, read_back, compare, blank_check, fill, delay, other;
    uint64_t data_bytes = 0;        // moved through the EC's data port
    uint64_t instructions = 0;      // the whole run
    uint64_t port_instructions = 0; // the whole run
    // program + read-back + compare, per data byte moved: what the goal is about
    double ready_path_per_byte() const;
    double whole_run_per_byte() const;
};

CpuSplit split_cpu(const CpuProfile &profile, const std::vector<NamedLoop> &loops,
                   const TrafficRun &run);

// The loops of a profiled run, named and shown, and the run's instructions split by them.
struct CpuMeasure {
    std::vector<NamedLoop> loops;
    CpuSplit split;
};
CpuMeasure measure_cpu(const CpuProfile &profile, const TrafficRun &run,
                       const CodeSources &sources);
// Bytes a loop handles: one a trip, but the transfer loops move several bytes a trip, each with
// a status read and a data access.
uint64_t bytes_handled(const NamedLoop &named);

void write_cpu_section(std::ostream &out, const CpuProfile &profile, const CpuSplit &split,
                       const std::vector<NamedLoop> &loops);

} // namespace bench

#endif
