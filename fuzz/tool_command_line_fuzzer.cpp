// The tool's own command line, fuzzed: MORVI.EXE's arguments as they reach morvi_main through
// platform/sim's run_morvi, on a small simulated PC whose EC answers. Input: one byte that picks
// the EC's port pair and whether standard output is redirected, then the arguments separated by
// NUL bytes. Names stay inside the harness's folder: a '/' or '\' after an argument's first
// character becomes '_', so "/B:NAME" stays a switch but names no other folder; a first '/'
// stays only where it may begin a switch ("/X" or "/X:..."), since on the host anything else
// beginning with '/' is an absolute path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/port_watch.h"
#include "fuzz/run_checks.h"
#include "fuzz/work_folder.h"
#include "platform/sim/sim_run.h"
#include "sim/ec_interface.h"
#include "sim/machine.h"

namespace {

const size_t MAX_INPUT = 512;
const size_t MAX_ARGUMENTS = 8;
const uint32_t BLOCK = 65536;
const uint32_t FLASH_SIZE = 4 * BLOCK;
const uint8_t REDIRECT_BIT = 0x04;

std::vector<uint8_t> pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return bytes;
}

std::string kept_in_folder(std::string argument) {
    for (size_t i = 1; i < argument.size(); ++i) {
        if (argument[i] == '/' || argument[i] == '\\') {
            argument[i] = '_';
        }
    }
    bool switch_shaped = argument.size() <= 2 || argument[2] == ':';
    if (!argument.empty() && (argument[0] == '\\' || (argument[0] == '/' && !switch_shaped))) {
        argument[0] = '_';
    }
    return argument;
}

// No bytes: no arguments; otherwise every NUL ends one (so "A\0" is "A" and "").
std::vector<std::string> arguments_of(const uint8_t *data, size_t size) {
    std::vector<std::string> arguments{"MORVI.EXE"};
    if (size == 0) {
        return arguments;
    }
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0) {
            current += static_cast<char>(data[i]);
            continue;
        }
        arguments.push_back(kept_in_folder(current));
        current.clear();
        if (arguments.size() > MAX_ARGUMENTS) {
            return arguments;
        }
    }
    arguments.push_back(kept_in_folder(current));
    return arguments;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::make_work_folder(argc, argv);
    fuzz::keep_file("IMAGE.BIN", pattern(5000));
    fuzz::keep_file("TWO.BIN", pattern(2 * BLOCK));
    fuzz::keep_file("EMPTY.BIN", {});
    fuzz::keep_file("TINY.BIN", pattern(3));
    fuzz::keep_folder("DIR");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > MAX_INPUT) {
        return -1;
    }
    const fuzz::InWorkFolder in_work_folder;
    sim::MachineConfig config;
    config.flash_size = FLASH_SIZE;
    config.ec_pair = data[0] % sim::EC_PAIR_COUNT;
    sim::Machine machine(config);
    machine.bus().set_tracing(false);
    fuzz::PortWatch watch(machine);
    const std::vector<std::string> arguments = arguments_of(data + 1, size - 1);
    const bool redirected = (data[0] & REDIRECT_BIT) != 0;
    fuzz::set_context("morvi-sim --flash-size " + std::to_string(FLASH_SIZE) + " --ec-pair " +
                      std::to_string(config.ec_pair) + (redirected ? " --stdout OUT.TXT" : "") +
                      " -- " + fuzz::quoted({arguments.begin() + 1, arguments.end()}));
    const sim::SimRun run = sim::run_morvi(machine, arguments, redirected);
    fuzz::check_run(machine, watch, run);
    return 0;
}
