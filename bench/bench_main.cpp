// morvi-bench: flashes the bench case on the simulated PC and on vpc, measures morvi-sim's
// speed, and writes the performance report (docs/performance.md) from what it measured.
#include "sim/host_file.h"
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "bench/bench_case.h"
#include "bench/cpu_report.h"
#include "bench/forms_report.h"
#include "bench/hash_cost.h"
#include "bench/host_speed.h"
#include "bench/network_times.h"
#include "bench/program_room.h"
#include "bench/report_format.h"
#include "bench/sim_memory.h"
#include "bench/traffic_report.h"
#include "bench/wall_estimate.h"
#include "controller/ec_host_interface.h"
#include "sim/virtual_clock.h"

namespace {

// Everything the command line can change. The members set from macros take their values when the
// bench is compiled, so a run without options uses those; main binds one option to each member and
// overwrites just the ones the user gives.
struct Paths {
    std::string exe = MORVI_BENCH_EXE;
    std::string map = MORVI_BENCH_MAP;
    std::string elf = MORVI_BENCH_ELF;
    std::string objdump = MORVI_BENCH_OBJDUMP;
    std::string morvi_sim = MORVI_BENCH_SIM;
    std::string work = MORVI_BENCH_WORK;
    // Empty means that run sends the report to standard output instead of a file.
    std::string out;
    std::string revision = "unknown";
    std::string network_times; // the QEMU timing program's file; empty: not measured
    int repetitions = 5;
};

// The goals for traffic and CPU are judged on this setting alone. It has to be flashed first,
// because goals and run pick it up as measured.traffic.front().
const bench::Setting READY{"EC always ready", {"--ec-latency", "0"}};
// No options of its own, so case_options leaves just the case's fault and the simulator's own
// latencies apply.
const bench::Setting DEFAULTS{"default latencies", {}};
// About 100 ms of erase at one status read per microsecond.
constexpr uint32_t SLOW_ERASE_READS = 100000;
// Built from the same constant that write_traffic_text prints, so the run and the report text
// cannot drift apart: the option reads "--erase-latency 100000".
const bench::Setting SLOW_ERASE{"slow erase",
                                {"--erase-latency", std::to_string(SLOW_ERASE_READS)}};

// Takes the first "model name" line, so a machine with many cores is named once. Where
// /proc/cpuinfo cannot be opened, the first getline fails and the fallback name is returned.
std::string host_cpu() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0) {
            // Skips the colon and the space after it: in "model name", a tab and ": Foo 3000" the
            // colon is at index 11, so the text from index 13, "Foo 3000", is returned.
            return line.substr(line.find(':') + 2);
        }
    }
    return "unknown CPU";
}

// All results of one bench run. The function run fills it step by step, then goals and the write
// functions only read it. Two of its vectors are read by position: traffic holds the ready setting
// first, and the last row of memory is taken as the 16 MiB image.
struct Measured {
    std::vector<bench::TrafficRow> traffic;
    bench::CpuProfile ready_profile;
    bench::CpuProfile busy_profile;
    std::vector<bench::NamedLoop> loops;
    bench::CpuSplit split;
    std::vector<bench::SpeedResult> speed;
    std::vector<bench::MemoryRow> memory;
    std::vector<bench::FormRow> forms;
    bench::HashCost hash;
};

// Runs one setting on both platforms from the same job, so the two halves of the row can be
// compared. The profile is filled through the pointer by the vpc run only; run passes null for the
// setting whose instructions are not analysed.
bench::TrafficRow flash_both(const bench::Setting &setting, const Paths &paths,
                             const std::vector<uint8_t> &exe, bench::CpuProfile *profile) {
    const bench::FlashJob job = bench::case_job(setting, paths.work);
    std::cerr << "morvi-bench: " << setting.name << "\n";
    // Initialisers in braces are evaluated from left to right, so the simulated PC has finished
    // before vpc starts in the same folder. With ordinary parentheses that order would not be
    // guaranteed.
    return bench::TrafficRow{setting, bench::run_sim(job), bench::run_vpc(job, exe, profile)};
}

// Each form on the simulated PC, then as MORVI.EXE on vpc with its instructions counted.
std::vector<bench::FormRow> measure_forms(const Paths &paths, const std::vector<uint8_t> &exe,
                                          const bench::CodeSources &sources) {
    // The two platforms get separate parents, so files that a form leaves behind on one cannot be
    // mistaken for the output of the other.
    const std::string parent = paths.work + "/forms";
    std::vector<bench::FormRow> rows;
    for (const bench::Form &form : bench::forms()) {
        std::cerr << "morvi-bench: " << form.name << "\n";
        // The row keeps a pointer to the form. That holds because bench::forms() returns a
        // reference to a vector and the loop variable is a reference into it; looping over copies
        // would leave the pointer dangling in the rows returned from here.
        bench::FormRow row{&form, {}, {}, {}};
        row.sim = bench::run_form(form, parent + "/sim", bench::run_sim);
        // run_form expects a function that takes a job and returns a TrafficRun, which has no
        // place for a CPU split. The lambda therefore supplies the EXE by capture and stores the
        // split in the row as a side effect.
        row.vpc = bench::run_form(form, parent + "/vpc", [&](const bench::FlashJob &job) {
            bench::CpuProfile profile;
            const bench::TrafficRun run = bench::run_vpc(job, exe, &profile);
            // Has to follow run_vpc, which fills the profile. The profile lives only for this
            // call, so the split is worked out here and is all that is kept of it.
            row.split = bench::measure_cpu(profile, run, sources).split;
            return run;
        });
        // The row is copied, so this must come after both runs have written to it.
        rows.push_back(row);
    }
    // Compares the rows once all forms have run, before anyone uses them. A mismatch in traffic
    // between the two platforms ends the bench, as the text of section 5 promises.
    bench::check_form_rows(rows);
    return rows;
}

// Names an image by its whole MiB: 1,048,576 >> 20 is 1 and gives SPEED1.BIN, 16,777,216 gives
// SPEED16.BIN. The writer and the speed measurement both call this to agree on the name. Two sizes
// within the same MiB would get the same file, so SPEED_SIZES needs to differ in whole MiB.
std::string speed_file(uint32_t size) {
    return "SPEED" + std::to_string(size >> 20) + ".BIN";
}

// Stops at the first image that cannot be written; those already written stay in the folder.
bool write_speed_images(const std::string &work) {
    for (uint32_t size : bench::SPEED_SIZES) {
        if (!bench::write_speed_image(work + "/" + speed_file(size), size)) {
            return false;
        }
    }
    return true;
}

// Every figure is taken from a flash that worked.
bool flashed(const bench::TrafficRun &run, const char *platform) {
    // The byte count also proves that the injected fault took effect. Four attempts and the final
    // pass move (4 * 2 + 4) * 65,536 = 786,432 bytes; a run that never retried block 2 would move
    // 655,360 and be refused, even with a good exit status and the right flash contents.
    if (run.exit_status == 0 && run.flash_holds_image && run.data_bytes == bench::CASE_DATA_BYTES) {
        return true;
    }
    std::cerr << "morvi-bench: the flash on " << platform << " failed (exit status "
              << run.exit_status << ", " << run.data_bytes << " data bytes moved) " << run.failure
              << "\n";
    return false;
}

// Describes the case from its constants where it can: CASE_CORRUPT_OFFSET is streamed in decimal,
// so 0x1234 appears as 4660, the form the option takes. The image size, the number of blocks, the
// 65,536 per attempt and the number of settings are plain text, so a change to the case or its
// settings means editing these sentences too.
void write_intro(std::ostream &out, const Paths &paths, double bench_seconds) {
    out << "# Performance of morvi\n\n"
           "What a flash costs in port traffic, in CPU work of the shipped `MORVI.EXE`, in host "
           "time on the simulated PC, and an estimate of its wall time on a real machine. "
           "Every number below was measured by `morvi-bench` (in `bench/`) on the tree at "
           "revision `"
        << paths.revision
        << "`; nothing in this file is typed by hand. Regenerate it with\n\n"
           "    bench/run.sh\n\n"
           "which builds into `build-bench/` and rewrites this file (the measurements took "
        << bench::fixed(bench_seconds, 0)
        << " s this time, besides the build).\n\n"
           "## The flash that is measured\n\n"
           "A 256 KiB image of pseudo-random bytes in four blocks: block "
        << bench::CASE_BLANK_BLOCK << " is all 0xFF (erased, not programmed), and block "
        << bench::CASE_CORRUPT_BLOCK
        << " reads back wrong once (`--fault corrupt:" << bench::CASE_CORRUPT_BLOCK << ":"
        << bench::CASE_CORRUPT_OFFSET
        << ":1`), so it is erased and programmed again: " << bench::CASE_ATTEMPTS << " attempts, "
        << bench::grouped(bench::CASE_DATA_BYTES)
        << " data bytes moved through the EC's data port (each attempt writes 65,536 and reads "
           "65,536; after the last block the final pass reads each of the "
        << bench::CASE_FINAL_PASS_READS << " blocks the flash erased once more, "
        << bench::grouped(uint64_t(bench::CASE_FINAL_PASS_READS) * bench::CASE_BLOCK_SIZE)
        << " bytes, the blank block too). It runs in three settings "
           "of the simulated PC, each once in-process through "
           "the core (as `morvi-sim` runs it) and once as `MORVI.EXE` on `vpc`:\n\n"
           "| setting | options of morvi-sim and vpc |\n|---|---|\n";
    // Goes through the settings in the order in which run flashes them. A setting added here must
    // also be flashed in run, or the table will list options that no row of section 1 was measured
    // with.
    for (const bench::Setting &setting : {READY, DEFAULTS, SLOW_ERASE}) {
        out << "| " << setting.name << " | `" << bench::joined(bench::case_options(setting))
            << "` |\n";
    }
    out << "\nThe same runs by hand: `morvi-sim OPTIONS -- CASE.BIN` and "
           "`vpc --count OPTIONS -- MORVI.EXE CASE.BIN`.\n\n";
}

// Explains how the columns of section 1 are derived before the table is printed. On vpc one clock
// read is three PIT accesses, so 30 of them made while IBF was last seen set count as 10 clock
// reads.
void write_traffic_text(std::ostream &out, const Measured &measured) {
    out << "## 1. Port traffic per data byte\n\n"
           "Every access to the ports that `--trace` records (the three EC pairs, 0x60 and 0x64) "
           "is counted by a stand-in put in front of each simulated device, and divided by the "
           "data bytes moved. The floor is two accesses per data byte: one status read and one "
           "data access. Busy status reads are those that showed IBF set. Clock reads in the "
           "waits: on the simulated PC, reading the clock costs "
        << sim::CLOCK_READ_US
        << " µs of simulated time and nothing else moves the clock besides the port accesses ("
        << sim::PORT_ACCESS_US
        << " µs each) and the two fixed delays, so the reads are what is left of the simulated "
           "time; on vpc, the PIT "
           "accesses (0x43 latch, two reads of 0x40) made while the last status read showed "
           "IBF set, over three. PIT accesses elsewhere are those of `delay_ms` and of the "
           "clock's start.\n\n";
    bench::write_traffic_section(out, measured.traffic);
    out << "The bounded waits read the clock once per " << CLOCK_POLL_INTERVAL
        << " status reads of one wait, so they cost nothing while the EC keeps up; only a wait "
           "longer than that (the slow erase, "
        << bench::grouped(SLOW_ERASE_READS)
        << " busy status reads after each erase request) reads the clock, one latched PIT read "
           "per "
        << CLOCK_POLL_INTERVAL << " status reads.\n\n";
}

// Section 2 covers the ready setting alone.
void write_cpu_text(std::ostream &out, const Measured &measured) {
    out << "## 2. CPU cost of MORVI.EXE per data byte, EC always ready\n\n"
           "`MORVI.EXE` runs on vpc with a hook on every translated block of the emulator: each "
           "block is counted with its instruction count, its address (CS:IP) and the phase of "
           "the flash, read from the simulated EC's request log when the block starts (after a "
           "program request's first byte: program; after a read request's: read-back until its "
           "65,536th byte, then after read-back until the next request, or, for a read request "
           "that does not follow a program request (the final pass), final pass read and after "
           "final pass read; after an erase request: after erase). Port instructions are counted "
           "at their port access and left out. "
           "`MORVI.EXE` is linked with LTO, so the core's loops are inlined into `dos_program`; "
           "they are found by address: an inner loop is a jump from a block to one at the same or "
           "a lower address taken at least "
        << bench::grouped(bench::HOT_LOOP_TRIPS)
        << " times in one phase, and it spans from the jump's target to the end of the block "
           "that jumps. Its iterations are the executions of that target block. Each loop is "
           "named after the core's loop that runs in that phase, placed by the linker map "
           "(`dos/morvi_exe_file.map`) and disassembled from the ELF that the DOS build keeps "
           "(`dos/morvi_exe_file_elf.elf`, decoded as 16-bit code). The profile's total equals "
           "vpc's own count (`vpc --count`). The emulator counts each repetition of a string "
           "instruction (`rep stosb`, `rep cmpsb`) as one instruction; on a real CPU a "
           "repetition may take more than one clock. The delays are busy waits on the PIT, whose "
           "clock moves only with the port accesses on vpc: their count says how the rig "
           "models time, not what the tool costs.\n\n";
    // The profile, the split and the loops must stem from the same vpc run, since the loops and
    // the split were derived from that very profile.
    bench::write_cpu_section(out, measured.ready_profile, measured.split, measured.loops);
}

// Joins two separate measurements of morvi-sim: child processes, for memory, and flashes inside
// this process, for speed. Their wall times are not comparable, because only the first include
// starting a process and writing a trace.
void write_speed_text(std::ostream &out, const Measured &measured) {
    out << "## 3. Memory and host speed of morvi-sim\n\n"
           "`morvi-sim --trace trace.txt --screen screen.txt -- IMAGE.BIN` as a user runs it, "
           "a child process with the default options, on the first 1 MiB and on all 16 MiB of "
           "an image of pseudo-random bytes (no block blank). The peak resident memory is the "
           "child's, as the kernel reports it when the child ends (`wait4`). The kernel "
           "counts in it the bench's own resident memory at the fork, until the child starts "
           "morvi-sim, so these runs come first, while the bench is small; a peak that is not "
           "above the bench's own is shown as \"at most\". The trace goes to its file as the "
           "run goes, folded into ` xN` runs, and is deleted once measured. Wall time on "
        << host_cpu() << ".\n\n";
    bench::write_memory_section(out, measured.memory);
    out << "The same images flashed in-process through the core as `morvi-sim` runs it "
           "without `--trace` (and without starting a process); each repetition builds a fresh "
           "simulated PC; median of the repetitions.\n\n";
    bench::write_speed_section(out, measured.speed);
}

void write_estimate_text(std::ostream &out, const bench::HostCosts &costs) {
    // One model object gives both the cycle time in the text and the figures in the table, so they
    // agree. The 300 MHz and the 300 ms are written out in the text and have to be kept in step
    // with PcModel by hand. Per block with data the text adds up to 196,608 data bytes (65,536
    // written, twice 65,536 read) and 14 request bytes.
    const bench::PcModel pc;
    out << "## 4. Estimated wall time of a real flash\n\n"
           "A model, not a measurement. Each port access takes one LPC I/O cycle of "
        << bench::fixed(pc.io_us, 1)
        << " µs. The CPU runs one instruction per clock at 300 MHz (a Pentium II class "
           "machine, the slowest that meets an LPC bus). The EC \"answers a byte in t\": its "
           "status shows it ready t after the host's access to the data port (or command port) "
           "ended. After each byte the tool runs its loop's own instructions, then reads the "
           "status; a status read that begins less than t after the byte sees the EC busy and "
           "costs one I/O cycle plus the wait loop's instructions (a read wait's pause "
           "included), the first one after t sees it ready, and the byte's data access "
           "follows. So a byte costs its loop's instructions, the busy status reads rounded up "
           "to whole polls, and two I/O cycles. A block is one attempt at a block with data "
           "(65,536 bytes written, 65,536 read and compared, 12 request bytes, and the rest of "
           "the attempt's instructions) and its read in the final pass (65,536 bytes read and "
           "compared once more, 2 request bytes, and the rest of that read's instructions), so "
           "a plain flash reads each block twice. Not in the model: the EC's erase of each block "
           "(while it erases, the tool polls; a 64 KiB SPI block erase takes up to about 2 s, so "
           "add the EC's erase time per block), retries, reading the image from disk, and the "
           "screen. Images of 64 KiB, 256 KiB and 1 MiB are 1, 4 and 16 blocks, plus the fixed "
           "300 ms of the two waits.\n\n";
    bench::write_estimate_section(out, costs, pc);
}

void write_forms_text(std::ostream &out, const Measured &measured, const bench::HostCosts &costs) {
    out << "## 5. Every form of the command line\n\n"
           "One image of "
        << bench::FORMS_IMAGE_BLOCKS
        << " blocks of pseudo-random bytes, none blank (a blank block costs the plain flash "
           "only its erase request, but every form that reads it a whole block), run with the "
           "EC always ready (`--ec-latency 0`) in each form, once on the simulated PC and once "
           "as `MORVI.EXE` on vpc; both count the same traffic, or the bench stops. Before the "
           "run the EC's flash is erased for the plain flash, holds the image for /C on an "
           "unchanged image, /V and /R, and holds the image with one byte changed in every "
           "block for /C on a changed image and /B. A form counts only when the run shows its "
           "switch at work (a read before the first erase for /C, no erase or program for /V, "
           "the file for /R and /B, holding what the flash held); a run that shows the usage "
           "text or a switch error, or does the plain flash instead, is not measured. The wall "
           "time is the model of section 4 applied to the whole run (the data bytes written "
           "and read, the request bytes, every other instruction of the run, the fixed 300 ms); "
           "add the EC's erase time for each erase request.\n\n";
    // A default PcModel, the same as in write_estimate_text. Giving either section other values
    // would make the claim that this one applies the model of section 4 untrue.
    bench::write_forms_section(out, measured.forms, costs, bench::PcModel{});
}

// One goal with its result. The line goes both into the report, where write_goals adds the verdict
// and the full stop, and to standard error, so it carries neither.
struct Goal {
    std::string line; // what is measured against what, without the verdict
    bool met;
};

// Turns the measurements into goals, in the order the report lists them. Needs at least one
// traffic row, because front() on an empty vector is undefined; run has added three by then and
// has checked that they succeeded.
std::vector<Goal> goals(const Measured &measured) {
    const bench::TrafficRow &ready = measured.traffic.front();
    const double per_byte = measured.split.ready_path_per_byte();
    const bench::CompareGoal compare = bench::compare_goal(measured.forms);
    // The line below speaks of a 16 MiB flash, so the largest image has to be the last row. The
    // division gives decimal megabytes: 20,000,000 bytes are 20.0 MB. Without rows the figure is
    // 0.0, which is for display only; the verdict comes from memory_goal_met.
    const double peak_mb =
        measured.memory.empty() ? 0.0 : measured.memory.back().run.peak_resident_bytes / 1e6;
    // Each verdict is taken from the unrounded value, not from the digits shown: 8.004
    // instructions per byte would be printed as 8.00 and still miss a limit of 8. Where a figure
    // could not be measured, the reason takes its place in the line.
    return {
        {"Port traffic with an EC that is always ready at most " +
             bench::fixed(bench::TRAFFIC_GOAL_RATIO, 3) + " times the floor: " +
             bench::fixed(bench::floor_ratio(ready.sim), 6) + " on the simulated PC, " +
             bench::fixed(bench::floor_ratio(ready.vpc), 6) + " on vpc (section 1)",
         bench::floor_ratio(ready.sim) <= bench::TRAFFIC_GOAL_RATIO &&
             bench::floor_ratio(ready.vpc) <= bench::TRAFFIC_GOAL_RATIO},
        {"`MORVI.EXE` at most " + bench::fixed(bench::CPU_GOAL_PER_BYTE, 0) +
             " instructions per data byte moved besides the port instructions: " +
             bench::fixed(per_byte, 2) + " (section 2)",
         per_byte <= bench::CPU_GOAL_PER_BYTE},
        {"`morvi-sim` on a 16 MiB flash with `--trace` and `--screen` under " +
             bench::fixed(bench::SIM_MEMORY_GOAL_BYTES / 1e6, 0) +
             " MB of resident memory: " + bench::fixed(peak_mb, 1) + " MB (section 3)",
         bench::memory_goal_met(measured.memory)},
        {"/C on an unchanged image at most " +
             bench::fixed(bench::UNCHANGED_COMPARE_GOAL_RATIO, 2) +
             " times the port traffic of the plain flash: " +
             (compare.measured ? bench::fixed(compare.ratio, 3) : "not measured, " + compare.why) +
             " (section 5)",
         compare.met()},
        {"`MORVI.EXE` at most " + bench::fixed(bench::HASH_GOAL_PER_BYTE, 0) +
             " instructions per byte hashed for a record: " +
             (measured.hash.measured ? bench::fixed(measured.hash.per_byte, 2)
                                     : "not measured, " + measured.hash.why) +
             " (section 6)",
         bench::hash_goal_met(measured.hash)},
    };
}

void write_goals(std::ostream &out, const std::vector<Goal> &all) {
    out << "## Goals\n\n";
    for (const Goal &goal : all) {
        out << "- " << goal.line << "; " << bench::verdict(goal.met) << ".\n";
    }
    out << "\n";
}

// Measures everything first, then judges the goals, then writes the report. Returns 1 without a
// report when a file cannot be read or written, a flash fails or the instruction counts disagree;
// errors thrown on the way are left to main.
int run(const Paths &paths) {
    // A steady clock, so that setting the system time during a long run cannot distort the
    // duration in the introduction.
    const auto start = std::chrono::steady_clock::now();
    // First, while our own memory is small: the kernel counts it in a child's peak.
    std::cerr << "morvi-bench: morvi-sim's memory\n";
    const std::vector<bench::MemoryRow> memory =
        bench::measure_sim_memory(paths.morvi_sim, paths.work);
    std::vector<uint8_t> exe;
    if (!sim::read_host_file(paths.exe, exe)) {
        std::cerr << "morvi-bench: cannot read " << paths.exe << "\n";
        return 1;
    }
    // The images must exist before the first flash, since case_job expects the folder to hold its
    // image already. The speed images are not attempted when the case image fails.
    if (!bench::write_case_image(paths.work) || !write_speed_images(paths.work)) {
        std::cerr << "morvi-bench: cannot write the images into " << paths.work << "\n";
        return 1;
    }
    Measured measured;
    measured.memory = memory;
    // The order of these three calls fixes the order of the rows: the checks and goals below take
    // the first as the ready setting. Each profile receives one run only, so the counts of two
    // settings never mix.
    measured.traffic.push_back(flash_both(READY, paths, exe, &measured.ready_profile));
    measured.traffic.push_back(flash_both(DEFAULTS, paths, exe, &measured.busy_profile));
    // No profile is asked for, as nothing below uses the instruction counts of this setting by
    // phase.
    measured.traffic.push_back(flash_both(SLOW_ERASE, paths, exe, nullptr));
    // Looks at the rows only after all three settings have run, and gives up at the first bad one,
    // so no ratio is ever computed from a failed flash.
    for (const bench::TrafficRow &row : measured.traffic) {
        if (!flashed(row.sim, "the simulated PC") || !flashed(row.vpc, "vpc")) {
            return 1;
        }
    }
    // The profile sees the same blocks as the rig's own count, or it missed some.
    if (measured.ready_profile.instructions() != measured.traffic.front().vpc.instructions) {
        std::cerr << "morvi-bench: the profile counted " << measured.ready_profile.instructions()
                  << " instructions, vpc " << measured.traffic.front().vpc.instructions << "\n";
        return 1;
    }
    // The members are set by position, and the first two are both strings, so swapping them would
    // still compile. The linker map is read once here and serves the naming of loops, the forms
    // and the program room section.
    const bench::CodeSources sources{paths.elf, paths.objdump, bench::LinkerMap::read(paths.map)};
    // Pairs the ready profile with the vpc run it was recorded in. The split divides instructions
    // by the data bytes of that run, so a run of another setting would give wrong costs per byte.
    const bench::CpuMeasure cpu =
        bench::measure_cpu(measured.ready_profile, measured.traffic.front().vpc, sources);
    measured.loops = cpu.loops;
    measured.split = cpu.split;
    measured.forms = measure_forms(paths, exe, sources);
    std::cerr << "morvi-bench: the hash of a record\n";
    measured.hash = bench::measure_hash_cost(paths.work, exe);
    std::cerr << "morvi-bench: host speed, " << paths.repetitions << " repetitions\n";
    for (uint32_t size : bench::SPEED_SIZES) {
        // Reads the files that write_speed_images made, found again through speed_file by the same
        // size.
        measured.speed.push_back(
            bench::measure_host_speed(paths.work, speed_file(size), size, paths.repetitions));
    }
    // The one place where the profile of the default latencies is used, next to the ready one. The
    // attempts and final pass reads are the case's own, 4 and 4, because both profiles come from
    // flashes of that case.
    const bench::HostCosts costs =
        bench::host_costs(measured.split, measured.ready_profile, measured.busy_profile,
                          measured.loops, bench::CASE_ATTEMPTS, bench::CASE_FINAL_PASS_READS);

    // Judged once, so the verdicts in the report and the exit status rest on the same list.
    const std::vector<Goal> all = goals(measured);
    // The report is put together in memory and the output file is opened only afterwards. If a
    // section throws while it is being composed, an earlier report at that path is left as it was.
    std::ostringstream report;
    // Taken after the last measurement and before the text is composed, so the seconds in the
    // introduction cover the measuring. A duration of double without a ratio counts in seconds.
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    write_intro(report, paths, took.count());
    write_goals(report, all);
    write_traffic_text(report, measured);
    write_cpu_text(report, measured);
    write_speed_text(report, measured);
    write_estimate_text(report, costs);
    write_forms_text(report, measured, costs);
    // The order of the calls gives the sections their numbers: goals refers to the hash as section
    // 6, and the help of --network-times refers to section 8, so the room section between them has
    // to stay.
    bench::write_hash_section(report, measured.hash);
    bench::write_room_section(report, bench::program_room(sources.map));
    bench::write_network_section(report, bench::read_network_times(paths.network_times));
    bool written = true;
    if (paths.out.empty()) {
        std::cout << report.str();
    } else {
        // Replaces an existing report. If the file cannot be opened, the stream is in a failed
        // state, the insertion does nothing and written becomes false.
        std::ofstream out(paths.out);
        out << report.str();
        written = bool(out);
    }
    // The report says so too; the exit status lets a script stop on it.
    bool met = true;
    // Goes through the whole list rather than stopping at the first miss, so that one run names
    // every goal that was not met.
    for (const Goal &goal : all) {
        if (!goal.met) {
            std::cerr << "morvi-bench: goal not met: " << goal.line << "\n";
            met = false;
        }
    }
    // A status of 1 does not mean that there is no report: with a missed goal the complete report
    // has already been written.
    return written && met ? 0 : 1;
}

} // namespace

// The options are bound to the members of paths by reference, so paths has to exist before them
// and outlive the parsing.
int main(int argc, char **argv) {
    Paths paths;
    CLI::App app{"Measures morvi's port traffic, CPU cost and speed; writes the report."};
    app.add_option("--exe", paths.exe, "MORVI.EXE to run on vpc");
    app.add_option("--map", paths.map, "its linker map");
    app.add_option("--elf", paths.elf, "its ELF before the MZ conversion");
    app.add_option("--objdump", paths.objdump, "llvm-objdump");
    app.add_option("--morvi-sim", paths.morvi_sim, "morvi-sim, for its memory and speed");
    app.add_option("--work", paths.work, "folder for the images");
    app.add_option("--out", paths.out, "the report (default: standard output)");
    app.add_option("--revision", paths.revision, "the tree's revision, for the report");
    app.add_option("--network-times", paths.network_times,
                   "the times tests/uefi/network_timing measured, for section 8");
    // Zero and negative counts are refused while parsing, before any long measurement starts; a
    // median needs at least one repetition.
    app.add_option("--repetitions", paths.repetitions, "runs of the host speed measurement")
        ->check(CLI::PositiveNumber);
    // The macro returns from main by itself on a bad option or on --help, so run is reached only
    // with a valid command line.
    CLI11_PARSE(app, argc, argv);
    try {
        // A form that did not do its job, for example, throws from deep inside the measurements.
        // It is caught here so that the user sees a message and a status of 1 rather than an
        // abort.
        return run(paths);
    } catch (const std::exception &error) {
        std::cerr << "morvi-bench: " << error.what() << "\n";
        return 1;
    }
}
