// vpc [options] -- MORVI.EXE IMAGE [OPTION]: runs the DOS binary on the virtual PC and leaves
// the same outputs as morvi-sim. The exit status is the program's; 64 for bad options, 70 when
// the rig had to stop the program, 71 when the machine was reset under it (Ctrl-Alt-Del), 72
// when a power-cut fault cut the power, 74 when an output could not be written.
#include <iostream>
#include <vector>

#include "sim/host_file.h"
#include "sim/options.h"
#include "sim/outputs.h"
#include "vpc/count_report.h"
#include "vpc/rig.h"

int main(int argc, char **argv) {
    sim::SimOptions options;
    const sim::ParseResult parsed =
        sim::parse_options(argc, argv, sim::Program::Vpc, options, std::cout, std::cerr);
    if (!parsed.run) {
        return parsed.exit_status;
    }
    if (sim::check_dos_arguments(options.tool_arguments, std::cerr) != 0) {
        return sim::EXIT_BAD_OPTIONS;
    }
    const std::string &exe_path = options.tool_arguments[0];
    std::string problem;
    if (!sim::check_input_file(exe_path, problem)) {
        std::cerr << "vpc: \"" << exe_path << "\" " << problem << "\n";
        return sim::EXIT_BAD_OPTIONS;
    }
    std::vector<uint8_t> exe;
    if (!sim::read_host_file(exe_path, exe)) {
        std::cerr << "vpc: cannot read \"" << exe_path << "\"\n";
        return sim::EXIT_BAD_OPTIONS;
    }

    vpc::RigSettings settings;
    settings.stdout_redirected = !options.stdout_path.empty();
    settings.dos_major = options.vpc.dos_major;
    settings.dos_minor = options.vpc.dos_minor;
    settings.windows = options.vpc.windows;
    settings.nt_dos_box = options.vpc.nt_dos_box;
    settings.scramble_registers = options.vpc.scramble_registers;
    settings.typeahead = options.vpc.typeahead;
    settings.at_keyboard_bios = options.vpc.at_keyboard_bios;
    settings.shared_drives = options.vpc.shared_drives;
    settings.write_protect = options.vpc.write_protect;
    vpc::Rig rig(options.config, settings);
    sim::start_trace(options, rig.machine());
    const std::vector<std::string> arguments(options.tool_arguments.begin() + 1,
                                             options.tool_arguments.end());
    int status = rig.run(exe, arguments);
    // Not the program's own exit: the rig stopped it, the machine was reset or the power went.
    const bool rig_ended = rig.guest().outcome() != vpc::Outcome::Exited;
    if (rig_ended) {
        std::cerr << "vpc: " << rig.fault_message() << "\n";
    }
    if (!sim::write_outputs(options, rig.machine(), rig.redirected_stdout(), std::cout,
                            std::cerr) &&
        !rig_ended) {
        status = sim::EXIT_OUTPUT_FAILED;
    }
    if (options.count) {
        // On stderr, so that the screen printed on stdout stays as morvi-sim prints it.
        static const std::map<uint8_t, uint32_t> none;
        std::cerr << vpc::count_report(rig.instructions(), rig.port_counts(), rig.service_calls(),
                                       rig.dos() ? rig.dos()->vectors_set() : none);
    }
    return status;
}
