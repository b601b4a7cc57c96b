// What a run of morvi-sim or vpc leaves behind: the --screen, --trace, --flash-out and --stdout
// files, or the final screen on our own standard output when --screen is absent.
#ifndef MORVI_SIM_OUTPUTS_H
#define MORVI_SIM_OUTPUTS_H

#include <ostream>
#include <string>

#include "sim/machine.h"
#include "sim/options.h"

namespace sim {

// Exit status when an output file cannot be written (EX_IOERR).
constexpr int EXIT_OUTPUT_FAILED = 74;

// Before the run: tracing only with --trace, and then into its file as the run goes, so that
// memory does not grow with the image. A file that does not open leaves the trace in memory;
// write_outputs then tries again and reports it.
void start_trace(const SimOptions &options, Machine &machine);

// stdout_bytes: what the tool wrote to a redirected standard output, CR LF as written. Returns
// false after a message on err when a file could not be written; the others are still tried.
// Without start_trace the whole trace is written here.
bool write_outputs(const SimOptions &options, Machine &machine, const std::string &stdout_bytes,
                   std::ostream &own_stdout, std::ostream &err);

} // namespace sim

#endif
