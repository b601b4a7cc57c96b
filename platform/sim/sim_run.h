// One run of the tool's entry point on a simulated PC, for tests and morvi-sim.
#ifndef MORVI_PLATFORM_SIM_SIM_RUN_H
#define MORVI_PLATFORM_SIM_SIM_RUN_H

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/buffer_pool.h"
#include "platform/sim/session.h"
#include "sim/machine.h"

namespace sim {

// The tool waited for a key and --keys had none left (as vpc's rig stops a program that would
// wait for a key).
constexpr int EXIT_NO_KEY_LEFT = 70;
constexpr char NO_KEY_LEFT_MESSAGE[] = "the tool waits for a key and --keys has none left";

struct SimRun {
    int exit_status;
    std::string stdout_text; // redirected standard output, CR LF as written; empty on the console
    int files_opened;
    int files_left_open;                        // still open when the entry point returned
    std::vector<Buffer> buffers_left;           // still held when the entry point returned
    std::vector<BufferEvent> buffer_events;     // every mem_alloc and mem_free, in order
    std::vector<KeyboardCallAt> keyboard_calls; // in order
};

struct RunHooks {
    std::function<void()> progress; // see Session::set_progress_hook
};

// arguments[0] is the program name ("MORVI.EXE"). Puts the program state back to zero, calls
// the entry point, and cleans up after it as DOS would.
SimRun run_morvi(Machine &machine, const std::vector<std::string> &arguments,
                 bool stdout_redirected, const RunHooks &hooks = RunHooks{});

// The same for MORVI.EFI started by the firmware, with the job at job_path in the place of the
// stick's MORVI.JOB.
SimRun run_morvi_boot(Machine &machine, const std::string &job_path, bool stdout_redirected,
                      const RunHooks &hooks = RunHooks{});

} // namespace sim

#endif
