// morvi-sim's and vpc's own command line, fuzzed through sim::parse_options: it must never throw
// or crash, and it ends either with a run whose machine can be built or with status 0 (help) or
// 64 (a bad option, with a message; a --flash-in that is a folder is one). Input: one byte that
// picks the program, then the arguments separated by NUL bytes; every '/' becomes '_', so file
// options name only what lies in the harness's folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/port_watch.h"
#include "fuzz/run_checks.h"
#include "fuzz/work_folder.h"
#include "sim/machine.h"
#include "sim/options.h"

namespace {

const size_t MAX_INPUT = 1024;
const size_t MAX_ARGUMENTS = 24;
const int HELP_STATUS = 0;

std::vector<std::string> arguments_of(const uint8_t *data, size_t size, sim::Program program) {
    std::vector<std::string> arguments{program == sim::Program::Vpc ? "vpc" : "morvi-sim"};
    std::string current;
    for (size_t i = 0; i <= size && arguments.size() <= MAX_ARGUMENTS; ++i) {
        if (i < size && data[i] != 0) {
            current += static_cast<char>(data[i] == '/' ? '_' : data[i]);
            continue;
        }
        arguments.push_back(current);
        current.clear();
    }
    return arguments;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::enter_work_folder(argc, argv);
    fuzz::keep_file("FLASH.BIN", std::vector<uint8_t>(1000, 0x5A));
    fuzz::keep_file("EMPTY.BIN", {});
    fuzz::keep_file("MORVI.EXE", {'M', 'Z', 0, 0});
    fuzz::keep_folder("DIR");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > MAX_INPUT) {
        return -1;
    }
    const sim::Program program = (data[0] & 1) != 0 ? sim::Program::Vpc : sim::Program::MorviSim;
    const std::vector<std::string> arguments = arguments_of(data + 1, size - 1, program);
    fuzz::set_context(fuzz::quoted(arguments));
    std::vector<const char *> argv;
    for (const std::string &argument : arguments) {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);
    sim::SimOptions options;
    std::ostringstream out;
    std::ostringstream err;
    const sim::ParseResult parsed = sim::parse_options(static_cast<int>(arguments.size()),
                                                       argv.data(), program, options, out, err);
    if (!parsed.run) {
        if (parsed.exit_status != HELP_STATUS && parsed.exit_status != sim::EXIT_BAD_OPTIONS) {
            fuzz::violated("parse_options stops only with status 0 or 64");
        }
        if (parsed.exit_status == sim::EXIT_BAD_OPTIONS && err.str().empty()) {
            fuzz::violated("a bad option gets a message");
        }
        return 0;
    }
    if (!options.flash_in_path.empty() &&
        !std::filesystem::is_regular_file(options.flash_in_path)) {
        fuzz::violated("--flash-in takes only a file that can be read");
    }
    if (program == sim::Program::Vpc) {
        const int status = sim::check_dos_arguments(options.tool_arguments, err);
        if (status != 0 && status != sim::EXIT_BAD_OPTIONS) {
            fuzz::violated("check_dos_arguments gives 0 or 64");
        }
    }
    sim::Machine machine(options.config); // throws, and so crashes, on a value it cannot take
    fuzz::remove_other_files();
    return 0;
}
