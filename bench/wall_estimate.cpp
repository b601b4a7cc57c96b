/*
 * Prices a flash in microseconds from instruction counts measured on the rig and a model of the
 * PC. host_costs turns two profiles of the same flash into costs per byte, per poll and per block.
 * byte_us prices one byte from them, and attempt_us, pass_read_us and run_us add such bytes up to
 * a block or a whole run. Host work is counted without port instructions throughout, because the
 * model charges port accesses separately through io_us.
 */
#include "bench/wall_estimate.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "bench/loops.h"
#include "bench/report_format.h"

namespace bench {

namespace {

constexpr double BLOCK_BYTES = 65536;
// The status read that finds the EC ready and the data access.
constexpr double ACCESSES_PER_BYTE = 2;
// Erase 5, program 5, read 2 request bytes to the command port.
constexpr double REQUEST_BYTES_PER_ATTEMPT = 12;
constexpr double REQUEST_BYTES_PER_PASS_READ = 2;
// The 200 ms before the first request and the 100 ms after the last.
constexpr double FIXED_WAITS_US = 300000;
constexpr double US_PER_S = 1e6;
constexpr double EC_ANSWER_US[] = {1, 5, 20};
constexpr uint32_t IMAGE_BLOCKS[] = {1, 4, 16};
constexpr uint32_t KIB = 1024;

// ports must not exceed instructions, as the subtraction is unsigned. 5,000 instructions with
// 2,000 port accesses over 1,000 bytes give 3 per byte.
double per_byte(uint64_t instructions, uint64_t ports, uint64_t bytes) {
    return bytes == 0 ? 0.0 : double(instructions - ports) / double(bytes);
}

// What one more busy status read costs in a phase: the difference between the two runs.
double poll_cost(const CpuProfile &ready, const CpuProfile &busy, Phase phase) {
    const PhaseTotals a = ready.totals(phase);
    const PhaseTotals b = busy.totals(phase);
    const uint64_t polls = b.port_accesses - a.port_accesses;
    // Each extra port access is taken as one extra status read, so polls serves both as the port
    // instructions to leave out and as the divisor. 9,000 more instructions with 1,000 more
    // accesses make 8 per poll. Two runs with equal access counts give 0.
    return per_byte(b.instructions - a.instructions, polls, polls);
}

// The instructions besides the port instructions of these phases, less those of the transfer and
// compare loops there: what each attempt or each read of the pass does besides moving bytes.
double other_work(const CpuProfile &profile, const std::vector<NamedLoop> &loops,
                  std::initializer_list<Phase> phases, uint32_t count) {
    uint64_t work = 0;
    for (Phase phase : phases) {
        const PhaseTotals totals = profile.totals(phase);
        work += totals.instructions - totals.port_accesses;
        for (const NamedLoop &named : loops) {
            // These loops are charged per byte elsewhere, so leaving them in would count them
            // twice. Loops of other kinds stay in the rest.
            if (named.kind == LoopKind::Program || named.kind == LoopKind::ReadBack ||
                named.kind == LoopKind::Compare) {
                work -= instructions_in_phase(profile, named.loop, phase);
            }
        }
    }
    return count == 0 ? 0.0 : double(work) / double(count);
}

// 1 block gives 64 KiB, 4 give 256 KiB and 16 give 1 MiB.
std::string image_label(uint32_t blocks) {
    const uint32_t kib = blocks * uint32_t(BLOCK_BYTES) / KIB;
    return kib >= KIB ? std::to_string(kib / KIB) + " MiB" : std::to_string(kib) + " KiB";
}

} // namespace

// attempts and pass_reads must be the counts of the ready run, because they divide work taken from
// its profile. The busy run serves only for the two poll costs.
HostCosts host_costs(const CpuSplit &ready, const CpuProfile &ready_profile,
                     const CpuProfile &busy_profile, const std::vector<NamedLoop> &loops,
                     uint32_t attempts, uint32_t pass_reads) {
    HostCosts costs;
    costs.program_per_byte = ready.program.per_byte();
    costs.read_per_byte = ready.read_back.per_byte();
    costs.compare_per_byte = ready.compare.per_byte();
    costs.write_poll = poll_cost(ready_profile, busy_profile, PHASE_PROGRAM);
    costs.read_poll = poll_cost(ready_profile, busy_profile, PHASE_READ_BACK);
    costs.attempt_other =
        other_work(ready_profile, loops,
                   {PHASE_AFTER_ERASE, PHASE_PROGRAM, PHASE_READ_BACK, PHASE_AFTER_READ}, attempts);
    costs.pass_other =
        other_work(ready_profile, loops, {PHASE_PASS_READ, PHASE_AFTER_PASS_READ}, pass_reads);
    return costs;
}

// On the slow PC, take an answer time of 5 µs and 30 instructions each for the loop and for a
// poll. The first poll comes after 0.1 µs and a poll cycle takes 1.1 µs, so 4.9 / 1.1 rounds up to
// 5 busy polls, and the byte costs 0.1 + 5.5 + 2 = 7.6 µs.
double byte_us(double answer_us, double loop_instructions, double poll_instructions,
               const PcModel &pc) {
    const double before_first_poll = loop_instructions / pc.instructions_per_us;
    const double poll_cycle = pc.io_us + poll_instructions / pc.instructions_per_us;
    // A ready EC is noticed only at the next status read, so a started cycle costs a whole one.
    // When the loop's own work outlasts the answer time, the difference is held at zero and no
    // busy poll is charged.
    const double busy_polls = std::ceil(std::max(0.0, answer_us - before_first_poll) / poll_cycle);
    return before_first_poll + busy_polls * poll_cycle + ACCESSES_PER_BYTE * pc.io_us;
}

double attempt_us(double answer_us, const HostCosts &costs, const PcModel &pc) {
    const double written = byte_us(answer_us, costs.program_per_byte, costs.write_poll, pc);
    const double read = byte_us(answer_us, costs.read_per_byte, costs.read_poll, pc);
    const double compared = costs.compare_per_byte / pc.instructions_per_us;
    // Request bytes are writes, so they use the write poll cost. Their loop cost is 0 because the
    // instructions around them are already in attempt_other.
    const double requests = REQUEST_BYTES_PER_ATTEMPT * byte_us(answer_us, 0, costs.write_poll, pc);
    return BLOCK_BYTES * (written + read + compared) + requests +
           costs.attempt_other / pc.instructions_per_us;
}

// Like attempt_us without the programming: one read and one compare of each byte, with the smaller
// request.
double pass_read_us(double answer_us, const HostCosts &costs, const PcModel &pc) {
    const double read = byte_us(answer_us, costs.read_per_byte, costs.read_poll, pc);
    const double compared = costs.compare_per_byte / pc.instructions_per_us;
    const double requests =
        REQUEST_BYTES_PER_PASS_READ * byte_us(answer_us, 0, costs.write_poll, pc);
    return BLOCK_BYTES * (read + compared) + requests + costs.pass_other / pc.instructions_per_us;
}

RunWork run_work(const CpuSplit &split, const TrafficRun &run) {
    RunWork work;
    work.written = run.requests.program_bytes;
    work.read = run.requests.read_bytes;
    work.request_bytes = run.requests.request_bytes;
    const uint64_t loops =
        split.program.instructions + split.read_back.instructions + split.delay.instructions;
    // The compare loop is not taken out, so its instructions remain here. Of 1,000,000
    // instructions with 400,000 port instructions and 500,000 in the three loops, 100,000 are
    // left.
    work.other_instructions = split.instructions - split.port_instructions - loops;
    return work;
}

// There is no compare term, since run_work leaves that work in other_instructions. Adding one
// would charge it twice.
double run_us(double answer_us, const HostCosts &costs, const RunWork &work, const PcModel &pc) {
    return double(work.written) * byte_us(answer_us, costs.program_per_byte, costs.write_poll, pc) +
           double(work.read) * byte_us(answer_us, costs.read_per_byte, costs.read_poll, pc) +
           double(work.request_bytes) * byte_us(answer_us, 0, costs.write_poll, pc) +
           double(work.other_instructions) / pc.instructions_per_us + FIXED_WAITS_US;
}

const std::vector<double> &answer_times_us() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<double> times(std::begin(EC_ANSWER_US), std::end(EC_ANSWER_US));
    return times;
}

void write_estimate_section(std::ostream &out, const HostCosts &costs, const PcModel &pc) {
    out << "Inputs, measured on vpc (instructions besides the port instructions): "
        << fixed(costs.program_per_byte, 2) << " around each byte written, "
        << fixed(costs.read_per_byte, 2) << " around each byte read, "
        << fixed(costs.compare_per_byte, 2) << " per byte compared, " << fixed(costs.write_poll, 2)
        << " for each further status read of a write wait, " << fixed(costs.read_poll, 2)
        << " for each further status read of a read wait (its "
        << "pause included), " << grouped(uint64_t(costs.attempt_other))
        << " for the rest of an attempt, " << grouped(uint64_t(costs.pass_other))
        << " for the rest of a read of the final pass. The PC: " << fixed(pc.io_us, 1)
        << " µs per port access, " << fixed(pc.instructions_per_us, 0)
        << " instructions per µs.\n\n"
        << "| EC answers a byte in | per byte written | per byte read | attempt | final pass read "
        << "| per block | of it the final pass | of it the tool's own work";
    // The headings, the divider and the rows all loop over IMAGE_BLOCKS, so a new size there adds
    // its column in all three.
    for (uint32_t blocks : IMAGE_BLOCKS) {
        out << " | " << image_label(blocks) << " image";
    }
    out << " |\n|---:|---:|---:|---:|---:|---:|---:|---:";
    for (size_t i = 0; i < std::size(IMAGE_BLOCKS); ++i) {
        out << "|---:";
    }
    out << "|\n";
    for (double answer : EC_ANSWER_US) {
        const double attempt = attempt_us(answer, costs, pc);
        const double pass = pass_read_us(answer, costs, pc);
        // One attempt and one final pass read, so the estimate has no retries.
        const double block = attempt + pass;
        // A byte is written once but read and compared twice, in the read-back and in the final
        // pass. Port accesses and busy polls are left out. With 10, 8 and 4 instructions to write,
        // read and compare, that is 10 + 2 * 12 = 34 per byte.
        const double own = (BLOCK_BYTES * (costs.program_per_byte +
                                           2 * (costs.read_per_byte + costs.compare_per_byte)) +
                            costs.attempt_other + costs.pass_other) /
                           pc.instructions_per_us;
        out << "| " << fixed(answer, 0) << " µs | "
            << fixed(byte_us(answer, costs.program_per_byte, costs.write_poll, pc), 2) << " µs | "
            << fixed(byte_us(answer, costs.read_per_byte, costs.read_poll, pc), 2) << " µs | "
            << fixed(attempt / US_PER_S, 3) << " s | " << fixed(pass / US_PER_S, 3) << " s | "
            << fixed(block / US_PER_S, 3) << " s | " << fixed(100.0 * pass / block, 1) << " % | "
            << fixed(100.0 * own / block, 1) << " %";
        for (uint32_t blocks : IMAGE_BLOCKS) {
            // The fixed waits come once per run, not per block: 4 blocks of 1 s each make 4.3 s.
            out << " | " << fixed((blocks * block + FIXED_WAITS_US) / US_PER_S, 2) << " s";
        }
        out << " |\n";
    }
    out << "\n";
}

} // namespace bench
