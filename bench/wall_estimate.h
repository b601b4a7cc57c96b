// Item 4 of the report: the wall time of a flash on a real machine, estimated from the counts
// of MORVI.EXE on vpc and a simple model of the LPC bus, the CPU and the EC.
#ifndef MORVI_BENCH_WALL_ESTIMATE_H
#define MORVI_BENCH_WALL_ESTIMATE_H

#include <cstdint>
#include <ostream>
#include <vector>

#include "bench/cpu_profile.h"
#include "bench/cpu_report.h"

namespace bench {

// What the tool executes, in instructions besides the port instructions.
struct HostCosts {
    double program_per_byte = 0; // around one data byte written, ready EC
    double read_per_byte = 0;    // around one data byte read, ready EC
    double compare_per_byte = 0;
    double write_poll = 0;    // one more status read in a write wait
    double read_poll = 0;     // one more status read in a read wait, with its pause
    double attempt_other = 0; // the rest of one attempt: requests, fill, marks, blank check
    double pass_other = 0;    // the rest of one read of the final pass: request, fill, the image
};

// ready: the run with an EC that is always ready; busy: the same flash with one busy status
// read after every byte, which shows what one more poll costs. loops: the ready run's, named.
HostCosts host_costs(const CpuSplit &ready, const CpuProfile &ready_profile,
                     const CpuProfile &busy_profile, const std::vector<NamedLoop> &loops,
                     uint32_t attempts, uint32_t pass_reads);

struct PcModel {
    double io_us = 1.0;               // one port access on the LPC bus
    double instructions_per_us = 300; // a 300 MHz Pentium II class CPU, one per clock
};

// The slowest machine that meets an LPC bus, and a machine of today: a 3 GHz CPU at one
// instruction per clock, with the same bus.
const PcModel SLOW_PC{};
const PcModel FAST_PC{1.0, 3000};

// One data byte: the loop's own work, the status reads until the EC is ready, the transfer.
double byte_us(double answer_us, double loop_instructions, double poll_instructions,
               const PcModel &pc);
// One attempt at a block with data: 65,536 bytes out, 65,536 back, the compare, the rest.
double attempt_us(double answer_us, const HostCosts &costs, const PcModel &pc);
// One read of the final pass: 65,536 bytes back, the compare, the rest.
double pass_read_us(double answer_us, const HostCosts &costs, const PcModel &pc);

// What one whole run does, for a form of the command line: the data bytes it writes and reads,
// its request bytes, and the instructions besides its transfer loops, its delays and its port
// instructions.
struct RunWork {
    uint64_t written = 0;
    uint64_t read = 0;
    uint64_t request_bytes = 0;
    uint64_t other_instructions = 0;
};

RunWork run_work(const CpuSplit &split, const TrafficRun &run);
// The whole run with the fixed waits; the EC's erase time is not in it.
double run_us(double answer_us, const HostCosts &costs, const RunWork &work, const PcModel &pc);
// The EC answer times of the estimates, in µs.
const std::vector<double> &answer_times_us();

void write_estimate_section(std::ostream &out, const HostCosts &costs, const PcModel &pc);

} // namespace bench

#endif
