// Runs morvi-sim as a user would, with its files in a fresh folder, and reads back everything
// it wrote: exit status, final screen, redirected output, port trace and flash contents.
#ifndef MORVI_TESTS_SUPPORT_SIM_RUNNER_H
#define MORVI_TESTS_SUPPORT_SIM_RUNNER_H

#include "sim/machine.h"
#include "tests/support/test_folder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The flash size of a test run unless its options give one.
const size_t DEFAULT_TEST_FLASH_SIZE = 2 * 1024 * 1024;

struct TraceLine {
    char direction; // 'R' or 'W'
    uint16_t port;
    uint8_t value;
    uint64_t repeat;
    uint64_t time_us; // of the first access; only with SimRun::trace_times
};

struct SimResult {
    int status = -1;
    std::vector<std::string> screen; // the screen rows, then the "cursor C R" line
    std::string stdout_text;         // only with redirect_stdout
    std::vector<TraceLine> trace;
    std::vector<uint8_t> flash;
    std::string stderr_text;
    std::string image_path; // as passed to the tool
};

struct SimRun {
    std::vector<std::string> options;                // morvi-sim's own options
    std::vector<std::string> tool_args = {"@IMAGE"}; // after "--"; "@IMAGE" is IMAGE.BIN
    std::vector<uint8_t> image;                      // written to the image file before the run
    bool write_image = true;
    bool redirect_stdout = false;
    bool trace_times = false;
    std::string run_name = "run"; // several runs in one test need names of their own
};

// A folder of its own for the calling test, fresh at its first call (see test_folder.h).
std::string test_folder();
std::vector<uint8_t> read_file(const std::string &path);
void write_file(const std::string &path, const std::vector<uint8_t> &bytes);

SimResult run_sim(const SimRun &run);

// A run that flashes this image with these options.
inline SimRun flash_run(std::vector<uint8_t> image, std::vector<std::string> options = {},
                        std::string name = "run") {
    SimRun run;
    run.image = std::move(image);
    run.options = std::move(options);
    run.run_name = std::move(name);
    return run;
}

// The flash before a run: this pattern in a file of the run's folder, given with --flash-in. Its
// bytes differ from pattern_image's at every address.
std::vector<uint8_t> old_flash_pattern(size_t size = DEFAULT_TEST_FLASH_SIZE);
void give_old_flash(SimRun &run, const std::vector<uint8_t> &flash);

// A machine for an in-process run: the test flash size and these faults, as --fault takes them
// (a fault that does not parse fails the test).
sim::MachineConfig config_with(const std::vector<std::string> &faults);

// A file of the run's folder, or empty with *exists false.
std::vector<uint8_t> run_file(const SimRun &run, const std::string &name, bool *exists = nullptr);

// Runs a program with arguments, no shell, in working_folder when one is given; returns its exit
// status, stdout and stderr.
int run_program(const std::vector<std::string> &argv, std::string *out, std::string *err,
                const std::string &working_folder = "");
// The folder of a run, where the image and the output files are.
std::string run_folder(const SimRun &run);

// The trace of an in-process run's machine, as run_sim reads it from its file.
std::vector<TraceLine> trace_of(const sim::Machine &machine);

// The bytes written to the EC command port, in order: the requests as the EC saw them.
std::vector<uint8_t> command_bytes(const std::vector<TraceLine> &trace, uint16_t command_port);
// Total accesses of one kind at one port, repeats included.
uint64_t count_accesses(const std::vector<TraceLine> &trace, char direction, uint16_t port);

// The trace as its file shows it, one "R 0064 1C" line per folded run (the count left out), for
// the given ports only, or for all when none are given.
std::string trace_lines(const std::vector<TraceLine> &trace,
                        const std::vector<uint16_t> &ports = {});

// The trace as its file shows it, " xN" counts included, for the given ports only, or for all.
std::string trace_text(const std::vector<TraceLine> &trace,
                       const std::vector<uint16_t> &ports = {});

// A deterministic image: byte i of the file is a function of i, never 0xFF.
std::vector<uint8_t> pattern_image(size_t size);

// Nothing was sent to the 8042 or the EC: the trace holds reads only (the start-up probes).
inline bool nothing_written(const std::vector<TraceLine> &trace) {
    for (const TraceLine &line : trace) {
        if (line.direction == 'W') {
            return false;
        }
    }
    return true;
}

} // namespace testsupport

#endif
