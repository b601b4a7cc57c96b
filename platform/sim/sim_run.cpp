#include "platform/sim/sim_run.h"

#include "driver/morvi_main.h"
#include "platform/sim/session.h"

namespace sim {

SimRun run_morvi(Machine &machine, const std::vector<std::string> &arguments,
                 bool stdout_redirected, const RunHooks &hooks) {
    Session session(machine, stdout_redirected);
    if (hooks.progress) {
        session.set_progress_hook(hooks.progress);
    }
    // The entry point may write into its arguments, as a C main may.
    std::vector<std::vector<char>> storage;
    std::vector<char *> argv;
    for (const std::string &argument : arguments) {
        storage.emplace_back(argument.begin(), argument.end());
        storage.back().push_back('\0');
    }
    for (std::vector<char> &argument : storage) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    reset_program_state();
    const int status = morvi_main(static_cast<int>(arguments.size()), argv.data());
    return SimRun{status,
                  session.stdout_bytes(),
                  session.files().opened_total(),
                  session.files().open_count(),
                  session.buffers().held(),
                  session.buffers().events(),
                  session.keyboard_calls()};
}

} // namespace sim
