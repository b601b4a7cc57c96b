// The command line shared by morvi-sim and vpc: the simulated PC's options, then the tool's own
// command line after "--" or after the first argument that is not an option.
#ifndef MORVI_SIM_OPTIONS_H
#define MORVI_SIM_OPTIONS_H

#include <ostream>
#include <string>
#include <vector>

#include "sim/machine_config.h"

namespace sim {

enum class Program { MorviSim, Vpc };

constexpr int EXIT_BAD_OPTIONS = 64;

// What the rig's DOS and BIOS report and do; vpc only.
struct VpcOptions {
    bool scramble_registers = false;
    uint8_t dos_major = 6; // INT 21h AH=30h and AX=3306h
    uint8_t dos_minor = 22;
    bool windows = false;    // INT 2Fh AX=1600h reports Windows running
    bool nt_dos_box = false; // INT 21h AX=3306h reports the NT DOS box (true version 5.50)
    std::string typeahead;   // keys in the BIOS keyboard buffer
    bool at_keyboard_bios = false;
    std::string shared_drives;  // two letters of one physical drive (INT 21h AX=440Eh), or ""
    bool write_protect = false; // every write to the disk meets the write-protect error
};

struct SimOptions {
    MachineConfig config; // config.flash_in holds the --flash-in file once parsed
    std::string flash_in_path;
    std::string flash_out_path;
    std::string screen_path;
    std::string trace_path;
    std::string stdout_path;   // empty: standard output is the console
    bool live = false;         // morvi-sim only
    std::string boot_job_path; // morvi-sim only: started as by the firmware, with this job
    bool count = false;        // vpc only
    bool trace_times = false;  // each trace line starts with the time of its first access, in us
    VpcOptions vpc;
    // As it stands: for morvi-sim IMAGE [OPTION], for vpc MORVI.EXE IMAGE [OPTION].
    std::vector<std::string> tool_arguments;
};

struct ParseResult {
    bool run; // false: stop now with exit_status (help shown, or a bad option)
    int exit_status;
};

// Also reads the --flash-in file. Help goes to out, complaints to err.
ParseResult parse_options(int argc, const char *const *argv, Program program, SimOptions &options,
                          std::ostream &out, std::ostream &err);

// For vpc: the arguments after MORVI.EXE go into a DOS command tail, which is split at blanks and
// tabs and ends at a carriage return, so such arguments (and empty ones) cannot be carried, nor
// a tail longer than DOS holds. Returns 0, or EXIT_BAD_OPTIONS after a message on err.
int check_dos_arguments(const std::vector<std::string> &tool_arguments, std::ostream &err);

} // namespace sim

#endif
