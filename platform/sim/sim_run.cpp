#include "platform/sim/sim_run.h"

#include "driver/morvi_main.h"
#include "platform/sim/session.h"

namespace sim {

namespace {

SimRun run_entry(Machine &machine, bool stdout_redirected, const RunHooks &hooks,
                 const std::function<int()> &entry) {
    Session session(machine, stdout_redirected);
    if (hooks.progress) {
        session.set_progress_hook(hooks.progress);
    }
    reset_program_state();
    int status = EXIT_NO_KEY_LEFT;
    try {
        status = entry();
    } catch (const NoKeyLeft &) {
        // The run stops where it waited, with whatever it had open or held, as the rig stops it.
    } catch (const PowerCut &) {
        // Nothing more happens: what the files had not flushed or closed is gone.
        status = EXIT_POWER_CUT;
        session.files().cut_power();
    }
    return SimRun{status,
                  session.stdout_bytes(),
                  session.files().opened_total(),
                  session.files().open_count(),
                  session.buffers().held(),
                  session.buffers().events(),
                  session.keyboard_calls()};
}

} // namespace

SimRun run_morvi(Machine &machine, const std::vector<std::string> &arguments,
                 bool stdout_redirected, const RunHooks &hooks) {
    // The entry point may write into its arguments, as a C main may.
    std::vector<std::vector<char>> storage;
    std::vector<char *> argv;
    for (const std::string &argument : arguments) {
        storage.emplace_back(argument.begin(), argument.end());
        storage.back().push_back('\0');
    }
    // Pointers are taken in a second pass, once storage has stopped growing.
    for (std::vector<char> &argument : storage) {
        argv.push_back(argument.data());
    }
    // The closing null of a C argv, not counted in argc: one argument gives argc 1 and two
    // entries.
    argv.push_back(nullptr);
    return run_entry(machine, stdout_redirected, hooks, [&argv, &arguments] {
        return morvi_main(static_cast<int>(arguments.size()), argv.data());
    });
}

SimRun run_morvi_boot(Machine &machine, const std::string &job_path, bool stdout_redirected,
                      const RunHooks &hooks) {
    return run_entry(machine, stdout_redirected, hooks,
                     [&job_path] { return morvi_boot_main(job_path.c_str()); });
}

} // namespace sim
