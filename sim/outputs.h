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

// stdout_bytes: what the tool wrote to a redirected standard output, CR LF as written. Returns
// false after a message on err when a file could not be written; the others are still tried.
bool write_outputs(const SimOptions &options, const Machine &machine,
                   const std::string &stdout_bytes, std::ostream &own_stdout, std::ostream &err);

} // namespace sim

#endif
