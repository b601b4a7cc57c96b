// morvi-sim: the flash tool on a simulated PC.
#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#include "platform/sim/live_view.h"
#include "platform/sim/sim_run.h"
#include "sim/machine.h"
#include "sim/options.h"
#include "sim/outputs.h"

namespace {

// --live keeps pace with the simulated clock, so the rows fill as fast as on a real machine.
void keep_pace(const sim::VirtualClock &clock, std::chrono::steady_clock::time_point start) {
    // The lead of the simulated clock over the host's since start. With the clock at 500 ms and
    // 480 ms of host time gone, it is 20 ms, and the run sleeps that long. On a slow host it is
    // negative and nothing sleeps.
    const auto ahead =
        start + std::chrono::microseconds(clock.now_us()) - std::chrono::steady_clock::now();
    // A lead of a millisecond or less is left to grow until a later call.
    if (ahead > std::chrono::milliseconds(1)) {
        std::this_thread::sleep_for(ahead);
    }
}

} // namespace

int main(int argc, char **argv) {
    sim::SimOptions options;
    const sim::ParseResult parsed =
        sim::parse_options(argc, argv, sim::Program::MorviSim, options, std::cout, std::cerr);
    if (!parsed.run) {
        return parsed.exit_status;
    }
    sim::Machine machine(options.config);
    sim::start_trace(options, machine);

    std::vector<std::string> arguments{"MORVI.EXE"};
    arguments.insert(arguments.end(), options.tool_arguments.begin(), options.tool_arguments.end());
    std::unique_ptr<sim::LiveView> live;
    sim::RunHooks hooks;
    if (options.live) {
        live = std::make_unique<sim::LiveView>(machine.screen(), std::cout);
        const auto start = std::chrono::steady_clock::now();
        // The lambda holds live and machine by reference, so both must outlast the run. Pacing
        // comes before the tick, so a frame appears no earlier than its simulated time.
        hooks.progress = [&live, &machine, start] {
            keep_pace(machine.clock(), start);
            live->tick();
        };
    }
    const bool redirected = !options.stdout_path.empty();
    const sim::SimRun run =
        options.boot_job_path.empty()
            ? sim::run_morvi(machine, arguments, redirected, hooks)
            : sim::run_morvi_boot(machine, options.boot_job_path, redirected, hooks);
    // Comes before the messages below, so that they are printed under the finished screen and not
    // into it.
    if (live) {
        live->finish();
    }
    if (run.exit_status == sim::EXIT_NO_KEY_LEFT) {
        std::cerr << "morvi-sim: " << sim::NO_KEY_LEFT_MESSAGE << "\n";
    }
    if (run.exit_status == sim::EXIT_POWER_CUT) {
        std::cerr << "morvi-sim: the power was cut (--fault power-cut); the files keep what was "
                     "flushed or closed\n";
    }
    // Outputs are written even after a run that ended for want of a key or by a power cut. If
    // writing fails, that status replaces the run's own.
    if (!sim::write_outputs(options, machine, run.stdout_text, std::cout, std::cerr)) {
        return sim::EXIT_OUTPUT_FAILED;
    }
    return run.exit_status;
}
