/*
 * Runs the given program bytes on the vpc rig and fills a TrafficRun from the rig's machine, with
 * clock reads derived from PIT accesses and instructions taken from the rig.
 */
#include "bench/traffic.h"

#include "sim/machine.h"
#include "vpc/rig.h"

namespace bench {

namespace {

// What a latched read of the 8254 costs: the latch command and two counter bytes.
constexpr uint64_t PIT_ACCESSES_PER_CLOCK_READ = 3;

} // namespace

TrafficRun run_vpc(const FlashJob &job, const std::vector<uint8_t> &exe, RigWatcher *watcher) {
    vpc::Rig rig(job.config, vpc::RigSettings{});
    rig.machine().bus().set_tracing(false);
    PortTally tally(rig.machine());
    // The watcher is attached before the run starts, or it would miss the first instructions.
    if (watcher != nullptr) {
        watcher->attach(rig, tally);
    }
    TrafficRun run;
    {
        InFolder in(job.folder);
        run.exit_status = rig.run(exe, job.arguments);
    }
    // Other exit statuses leave failure empty.
    if (run.exit_status == vpc::EXIT_RIG_FAULT) {
        run.failure = rig.fault_message();
    }
    run.ports = tally.counts();
    run.data_bytes = transferred_bytes(rig.machine().ec());
    run.requests = count_requests(rig.machine().ec());
    // For example, 30 PIT accesses in the waits are 10 clock reads.
    run.clock_reads = run.ports.pit_in_waits / PIT_ACCESSES_PER_CLOCK_READ;
    run.instructions = rig.instructions();
    run.flash_holds_image = holds(rig.machine().ec().flash(), job.expected_flash);
    run.screen = rig.machine().screen().render();
    return run;
}

} // namespace bench
