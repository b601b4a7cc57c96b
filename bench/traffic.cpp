/*
 * Runs the tool in-process on a simulated PC and turns what the machine recorded into the figures
 * of a TrafficRun. run_sim attaches a tally, works in the job's folder while the tool runs, then
 * reads the port counts, the EC's request log, the clock, the flash and the screen, all from that
 * one machine. The request and flash checks need just the EC model or plain bytes, so a run on the
 * rig can share them. floor_ratio then makes runs of different sizes comparable.
 */
#include "bench/traffic.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <unistd.h>

#include "controller/kbc.h"
#include "driver/ec_session.h"
#include "platform/sim/sim_run.h"
#include "sim/ec_interface.h"
#include "sim/machine.h"

namespace bench {

namespace {

// One status read and one data access.
constexpr double FLOOR_ACCESSES_PER_BYTE = 2.0;

// The simulated clock moves only by port accesses, clock reads and the fixed delays (the two of
// the session and the pauses of the keyboard's drain), so what is left over after the other two
// is the clock reads' share.
uint64_t sim_clock_reads(const sim::Machine &machine) {
    // Each delay is counted once and in full, so the result fits a run that went through the
    // setup, the whole keyboard drain and the teardown.
    const uint64_t delays_ms = uint64_t(SETUP_DELAY_MS) + TEARDOWN_DELAY_MS +
                               uint64_t(KBC_DRAIN_ROUNDS) * KBC_DRAIN_ROUND_MS;
    const uint64_t delays_us = delays_ms * sim::US_PER_MS;
    const uint64_t accesses_us = machine.bus().access_count() * sim::PORT_ACCESS_US;
    return (machine.clock().now_us() - accesses_us - delays_us) / sim::CLOCK_READ_US;
}

std::string current_folder() {
    std::vector<char> path(4096);
    if (::getcwd(path.data(), path.size()) == nullptr) {
        throw std::runtime_error("cannot tell the current folder");
    }
    return path.data();
}

} // namespace

// A block of 65,536 bytes that is programmed, read back and read again in the final pass counts
// three times, 196,608 bytes.
uint64_t transferred_bytes(const sim::EcModel &ec) {
    uint64_t bytes = 0;
    for (const sim::EcRequest &request : ec.requests()) {
        if (request.code == sim::FLASH_PROGRAM || request.code == sim::FLASH_READ) {
            bytes += request.data_bytes;
        }
    }
    return bytes;
}

// Walks the log once, in order. For erase, program, read, erase, program, read, read, read it
// gives 4 reads, of which 2 are the final pass: the second erase and program restart that count
// and the read right after the program is left out.
EcRequestCounts count_requests(const sim::EcModel &ec) {
    EcRequestCounts counts;
    const std::vector<sim::EcRequest> &requests = ec.requests();
    for (size_t i = 0; i < requests.size(); ++i) {
        const sim::EcRequest &request = requests[i];
        if (request.code == sim::FLASH_ERASE || request.code == sim::FLASH_PROGRAM) {
            counts.final_pass_reads = 0;
            counts.final_pass_bytes = 0;
        } else if (request.code == sim::FLASH_READ && counts.erases > 0 &&
                   requests[i - 1].code != sim::FLASH_PROGRAM) {
            // An erase has been counted by now, so there is an earlier request and the index i - 1
            // is in range.
            ++counts.final_pass_reads;
            counts.final_pass_bytes += request.data_bytes;
        }
        counts.request_bytes += 1 + uint64_t(request.parameter_count);
        const bool block_request = request.code == sim::FLASH_ERASE ||
                                   request.code == sim::FLASH_PROGRAM ||
                                   request.code == sim::FLASH_READ;
        // Zero means none seen yet, and it stays zero when the tool touched no block.
        if (block_request && counts.first_block_request == 0) {
            counts.first_block_request = request.code;
        }
        counts.erases += request.code == sim::FLASH_ERASE ? 1 : 0;
        counts.programs += request.code == sim::FLASH_PROGRAM ? 1 : 0;
        counts.reads += request.code == sim::FLASH_READ ? 1 : 0;
        counts.program_bytes += request.code == sim::FLASH_PROGRAM ? request.data_bytes : 0;
        counts.read_bytes += request.code == sim::FLASH_READ ? request.data_bytes : 0;
    }
    return counts;
}

// The size is compared first so that std::equal cannot run past the end of the flash. An empty
// image is held by any flash.
bool holds(const std::vector<uint8_t> &flash, const std::vector<uint8_t> &image) {
    return flash.size() >= image.size() && std::equal(image.begin(), image.end(), flash.begin());
}

// The old folder is saved before the change. If the change fails, the constructor throws and the
// destructor does not run, as there is nothing to restore.
InFolder::InFolder(const std::string &folder) : previous_(current_folder()) {
    if (::chdir(folder.c_str()) != 0) {
        throw std::runtime_error("cannot work in " + folder);
    }
}

InFolder::~InFolder() {
    if (::chdir(previous_.c_str()) != 0) {
        std::terminate(); // every later relative path would be wrong
    }
}

TrafficRun run_sim(const FlashJob &job) {
    sim::Machine machine(job.config);
    machine.bus().set_tracing(false);
    PortTally tally(machine);
    // The in-process run takes the program name as its first argument, which job.arguments leaves
    // out.
    std::vector<std::string> arguments{"MORVI.EXE"};
    arguments.insert(arguments.end(), job.arguments.begin(), job.arguments.end());
    TrafficRun run;
    {
        InFolder in(job.folder);
        run.exit_status = sim::run_morvi(machine, arguments, false).exit_status;
    }
    run.ports = tally.counts();
    run.data_bytes = transferred_bytes(machine.ec());
    run.requests = count_requests(machine.ec());
    run.clock_reads = sim_clock_reads(machine);
    run.flash_holds_image = holds(machine.ec().flash(), job.expected_flash);
    run.screen = machine.screen().render();
    return run;
}

double floor_ratio(const TrafficRun &run) {
    if (run.data_bytes == 0) {
        return std::numeric_limits<double>::infinity(); // nothing moved is no success
    }
    // With 1,000 data bytes and 2,002 traced accesses this is 2,002 / 2,000 = 1.001.
    return double(run.ports.traced) / (FLOOR_ACCESSES_PER_BYTE * double(run.data_bytes));
}

} // namespace bench
