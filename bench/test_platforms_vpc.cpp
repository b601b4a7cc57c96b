// A build with vpc and MORVI.EXE: the simulated PC and the shipped binary.
#include "bench/test_platforms.h"
#include "sim/host_file.h"

#include <stdexcept>

#include "bench/cpu_report.h"

namespace benchtest {

namespace {

// Throws on a failed read, so no caller goes on to run a partly read or empty program.
std::vector<uint8_t> shipped_exe() {
    std::vector<uint8_t> exe;
    if (!sim::read_host_file(MORVI_EXE_PATH, exe)) {
        throw std::runtime_error("cannot read " MORVI_EXE_PATH);
    }
    return exe;
}

bench::TrafficRun flash_on_vpc(const bench::FlashJob &job) {
    return bench::run_vpc(job, shipped_exe());
}

// The profile goes in as the run's watcher, so the per-byte figure and the returned counts come
// from one and the same run.
bench::TrafficRun flash_on_vpc_counting(const bench::FlashJob &job, double *per_byte) {
    bench::CpuProfile profile;
    const bench::TrafficRun run = bench::run_vpc(job, shipped_exe(), &profile);
    // The per-byte figure rests on the profile, so a profile that saw fewer or more instructions
    // than the rig counted ends here, before per_byte is written.
    if (profile.instructions() != run.instructions) {
        throw std::runtime_error("the profile missed some of the rig's instructions");
    }
    const bench::CodeSources sources{MORVI_BENCH_ELF, MORVI_BENCH_OBJDUMP,
                                     bench::LinkerMap::read(MORVI_BENCH_MAP)};
    *per_byte = bench::measure_cpu(profile, run, sources).split.ready_path_per_byte();
    return run;
}

} // namespace

std::vector<Platform> test_platforms() {
    return {Platform{"sim", bench::run_sim, nullptr},
            Platform{"vpc", flash_on_vpc, flash_on_vpc_counting}};
}

} // namespace benchtest
