/*
 * Turns the profile of one run into a split of its instructions by kind of inner loop and prints
 * it as Markdown. measure_cpu chains the steps: name_loops gives each loop a kind, a place in the
 * map and its disassembly, then split_cpu adds the loops up per kind. write_cpu_section prints
 * goal, tables and listings from that result. Loop costs leave port instructions out, while the
 * whole-run total includes them and a second sum counts them alone, so that they can be
 * subtracted. Many figures are divided by the split's data_bytes, which therefore must not be zero
 * when the section is written.
 */
#include "bench/cpu_report.h"

#include <algorithm>

#include "bench/report_format.h"

namespace bench {

namespace {

// Both words must stand in the same instruction, but whatever separates them, such as a tab, does
// not matter. Empty code gives false, so a loop that objdump could not show keeps the kind its
// phase gave it.
bool is_string_fill(const std::vector<Instruction> &code) {
    for (const Instruction &instruction : code) {
        if (instruction.text.find("rep") != std::string::npos &&
            instruction.text.find("stos") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Judges by the phase the loop mainly ran in, without looking at its code. The PIT is asked about
// only when that phase is none of those listed.
LoopKind kind_by_phase(const Loop &loop) {
    switch (loop.main_phase) {
    case PHASE_PROGRAM:
        return LoopKind::Program;
    case PHASE_READ_BACK:
    case PHASE_PASS_READ:
        return LoopKind::ReadBack;
    case PHASE_AFTER_READ:
    case PHASE_AFTER_PASS_READ:
        return LoopKind::Compare;
    case PHASE_AFTER_ERASE:
        return LoopKind::BlankCheck;
    default:
        return loop.pit_accesses > 0 ? LoopKind::Delay : LoopKind::Other;
    }
}

// Returns a reference into split, so split_cpu can add to the right member in place. A kind
// without a case here lands in other; a new LoopKind also needs a text in source_loop and a row in
// write_split.
LoopCost &cost_of(CpuSplit &split, LoopKind kind) {
    switch (kind) {
    case LoopKind::Program:
        return split.program;
    case LoopKind::ReadBack:
        return split.read_back;
    case LoopKind::Compare:
        return split.compare;
    case LoopKind::BlankCheck:
        return split.blank_check;
    case LoopKind::Fill:
        return split.fill;
    case LoopKind::Delay:
        return split.delay;
    default:
        return split.other;
    }
}

// The last two columns differ in their divisor: 3,000 instructions over 1,000 bytes handled, in a
// run that moved 2,000 data bytes, print 3.00 and 1.50. per_byte() copes with zero bytes itself,
// the division by data_bytes does not.
void write_part(std::ostream &out, const char *part, LoopKind kind, const LoopCost &cost,
                const CpuSplit &split) {
    out << "| " << part << " | " << source_loop(kind) << " | " << grouped(cost.bytes) << " | "
        << grouped(cost.instructions) << " | " << fixed(cost.per_byte(), 2) << " | "
        << fixed(double(cost.instructions) / double(split.data_bytes), 2) << " |\n";
}

void write_split(std::ostream &out, const CpuSplit &split) {
    out << "| part | inner loop (source) | bytes handled | instructions | per byte handled "
           "| per data byte moved |\n|---|---|---:|---:|---:|---:|\n";
    write_part(out, "program", LoopKind::Program, split.program, split);
    write_part(out, "read-back", LoopKind::ReadBack, split.read_back, split);
    write_part(out, "compare", LoopKind::Compare, split.compare, split);
    write_part(out, "blank check", LoopKind::BlankCheck, split.blank_check, split);
    write_part(out, "buffer fill", LoopKind::Fill, split.fill, split);
    write_part(out, "delays", LoopKind::Delay, split.delay, split);
    // For this kind bytes are iterations, so the row appears as soon as an unclassified loop has
    // made a trip.
    if (split.other.bytes > 0) {
        write_part(out, "other", LoopKind::Other, split.other, split);
    }
    out << "\n";
}

// The rows add up to the last line, because split_cpu sums the same per-phase totals. Code outside
// the inner loops is included here, unlike in the table of parts.
void write_phases(std::ostream &out, const CpuProfile &profile, const CpuSplit &split) {
    out << "Every instruction of the run, by the phase of the flash it ran in (the phase is "
           "read from the simulated EC's request log):\n\n"
           "| phase | instructions | of them port instructions | the rest per data byte "
           "moved |\n|---|---:|---:|---:|\n";
    for (int phase = 0; phase < PHASE_COUNT; ++phase) {
        const PhaseTotals totals = profile.totals(Phase(phase));
        out << "| " << phase_name(Phase(phase)) << " | " << grouped(totals.instructions) << " | "
            << grouped(totals.port_accesses) << " | "
            << fixed(double(totals.instructions - totals.port_accesses) / double(split.data_bytes),
                     2)
            << " |\n";
    }
    out << "| **whole run** | " << grouped(split.instructions) << " | "
        << grouped(split.port_instructions) << " | " << fixed(split.whole_run_per_byte(), 2)
        << " |\n\n";
}

// Lists every phase marked for the loop, not just the main one that decided its kind.
std::string phases(const Loop &loop) {
    std::string names;
    for (int phase = 0; phase < PHASE_COUNT; ++phase) {
        if (loop.phases[phase]) {
            names += std::string(names.empty() ? "" : ", ") + phase_name(Phase(phase));
        }
    }
    return "Runs in: " + names;
}

// The averages divide by loop.iterations, which must not be zero. A transfer loop with 400 port
// accesses in 50 iterations prints 4.00 bytes and 8.00 port instructions per iteration, since
// bytes_handled halves the accesses.
void write_loop(std::ostream &out, const CpuProfile &profile, const NamedLoop &named) {
    const Loop &loop = named.loop;
    out << "#### " << source_loop(named.kind) << ": " << hex(loop.begin) << "–" << hex(loop.end)
        << " (" << named.where << ")\n\n"
        << phases(loop) << "; " << grouped(loop.iterations) << " iterations of "
        << fixed(double(bytes_handled(named)) / double(loop.iterations), 2) << " bytes, "
        << fixed(loop.per_iteration(), 2)
        << " instructions per iteration besides the port instructions ("
        << fixed(double(loop.port_accesses) / double(loop.iterations), 2)
        << " port instructions per iteration). Left column: executions per iteration.\n\n```\n";
    for (const Instruction &instruction : named.code) {
        // The lookup takes a 16-bit address, so the upper half of the listing's 32-bit one is
        // dropped; this holds only while the code lies within one 64 KiB segment.
        const double runs = executions_per_iteration(profile, loop, uint16_t(instruction.address));
        // A stream stays in hex until told otherwise, hence the std::dec straight after the
        // address.
        out << fixed(runs, 2) << "  " << std::hex << instruction.address << std::dec << ":  "
            << instruction.text << "\n";
    }
    out << "```\n\n";
}

} // namespace

// Fixed text, not looked up in the binary: when one of these functions is renamed in the tool, the
// report goes on showing the old name until it is changed here.
const char *source_loop(LoopKind kind) {
    switch (kind) {
    case LoopKind::Program:
        return "write_run in ec_write_data_run (ec_flash_program_block)";
    case LoopKind::ReadBack:
        return "read_run in ec_read_data_run (ec_flash_read_block)";
    case LoopKind::Compare:
        return "buffers_equal (repe cmpsb) in program_and_verify and the final pass";
    case LoopKind::BlankCheck:
        return "buffer_holds_only (repe scasb) in block_has_data";
    case LoopKind::Fill:
        return "buffer_fill (rep stosb) in fill_buffers";
    case LoopKind::Delay:
        return "delay_ms on the PIT";
    default:
        return "other loop";
    }
}

std::vector<NamedLoop> name_loops(const std::vector<Loop> &loops, const CodeSources &sources) {
    std::vector<NamedLoop> named;
    for (const Loop &loop : loops) {
        // The kind is provisional until the code has been seen. Each loop costs one run of
        // objdump.
        NamedLoop entry{loop, kind_by_phase(loop), sources.map.name(loop.begin),
                        disassemble(sources.objdump, sources.elf, loop.begin, loop.end)};
        // The code overrules the phase: a fill can run in the middle of any phase, and its
        // instructions would otherwise be booked on, say, the read-back.
        if (is_string_fill(entry.code)) {
            entry.kind = LoopKind::Fill;
        }
        named.push_back(entry);
    }
    // Orders by the declaration order of LoopKind, so moving an enumerator moves its listings. The
    // sort is stable, so loops of one kind stay in the order in which they came in.
    std::stable_sort(named.begin(), named.end(), [](const NamedLoop &a, const NamedLoop &b) {
        return int(a.kind) < int(b.kind);
    });
    return named;
}

// A transferred byte takes two port instructions, so 1,000 accesses make 500 bytes, with an odd
// one rounded away. For the other kinds the result is the trip count, which for a delay says
// nothing about data.
uint64_t bytes_handled(const NamedLoop &named) {
    constexpr uint64_t ACCESSES_PER_BYTE_MOVED = 2;
    const bool transfer = named.kind == LoopKind::Program || named.kind == LoopKind::ReadBack;
    return transfer ? named.loop.port_accesses / ACCESSES_PER_BYTE_MOVED : named.loop.iterations;
}

CpuMeasure measure_cpu(const CpuProfile &profile, const TrafficRun &run,
                       const CodeSources &sources) {
    CpuMeasure measure;
    measure.loops = name_loops(find_loops(profile), sources);
    measure.split = split_cpu(profile, measure.loops, run);
    return measure;
}

// The three costs share one divisor, the data bytes moved, rather than each loop's own bytes:
// 4,000, 3,000 and 2,000 instructions over 2,000 data bytes give 4.5. The result is therefore not
// the sum of the three per_byte() values.
double CpuSplit::ready_path_per_byte() const {
    return double(program.instructions + read_back.instructions + compare.instructions) /
           double(data_bytes);
}

double CpuSplit::whole_run_per_byte() const {
    return double(instructions - port_instructions) / double(data_bytes);
}

// The loops fill the costs per kind and the phase totals fill the sums for the whole run.
// Instructions outside the given loops appear only in the latter, so the kinds need not add up to
// the run.
CpuSplit split_cpu(const CpuProfile &profile, const std::vector<NamedLoop> &loops,
                   const TrafficRun &run) {
    CpuSplit split;
    for (const NamedLoop &named : loops) {
        LoopCost &cost = cost_of(split, named.kind);
        // Adds rather than assigns, because several loops can share a kind.
        cost.instructions += named.loop.instructions - named.loop.port_accesses;
        cost.bytes += bytes_handled(named);
    }
    split.data_bytes = run.data_bytes;
    for (int phase = 0; phase < PHASE_COUNT; ++phase) {
        const PhaseTotals totals = profile.totals(Phase(phase));
        split.instructions += totals.instructions;
        split.port_instructions += totals.port_accesses;
    }
    return split;
}

// The verdict compares the unrounded figure, and equality passes: 8.004 prints as 8.00 and still
// misses a goal of 8.
void write_cpu_section(std::ostream &out, const CpuProfile &profile, const CpuSplit &split,
                       const std::vector<NamedLoop> &loops) {
    out << "Program, read-back and compare together: **" << fixed(split.ready_path_per_byte(), 2)
        << " instructions per data byte moved** besides the port instructions (goal: at most "
        << fixed(CPU_GOAL_PER_BYTE, 0) << "; "
        << verdict(split.ready_path_per_byte() <= CPU_GOAL_PER_BYTE)
        << "). Per byte handled: programming a byte costs " << fixed(split.program.per_byte(), 2)
        << ", reading one back " << fixed(split.read_back.per_byte(), 2) << ", comparing one "
        << fixed(split.compare.per_byte(), 2)
        << ". The test "
           "`bench.Platforms/FlashTraffic.ReadyEcStaysWithinTheTrafficAndInstructionGoals"
           "/vpc` counts the same run on the rig and fails when it goes above the goal.\n\n";
    write_split(out, split);
    write_phases(out, profile, split);
    out << "### The inner loops\n\n";
    for (const NamedLoop &named : loops) {
        write_loop(out, profile, named);
    }
}

} // namespace bench
