// What every run of the tool must leave behind, whatever its command line, image or faults.
#ifndef MORVI_FUZZ_RUN_CHECKS_H
#define MORVI_FUZZ_RUN_CHECKS_H

#include <string>
#include <vector>

#include "fuzz/port_watch.h"
#include "platform/sim/sim_run.h"
#include "sim/machine.h"

namespace fuzz {

// Aborts at the first rule the run broke: an exit status the tool does not have; a file left
// open or a buffer left held; usage (1) after a port was touched; "nothing sent" (2) after an
// EC port was written; 0xAD without a later 0xAE (unless the 8042 was made to lose 0xAE and the
// run failed), either one sent twice, or 0xAE without 0xAD; the EC left in flash-update mode
// while it still answered; success with the keyboard or the EC not put back.
void check_run(const sim::Machine &machine, const PortWatch &watch, const sim::SimRun &run);

// The arguments as a shell would take them back, for set_context.
std::string quoted(const std::vector<std::string> &arguments);

} // namespace fuzz

#endif
