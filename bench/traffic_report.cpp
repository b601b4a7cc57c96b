/*
 * Writes the traffic table as Markdown, two lines for each setting, and then judges the goal on
 * the first setting alone. The ratio comes from floor_ratio in the table and in the verdict, so
 * the two agree.
 */
#include "bench/traffic_report.h"

#include "bench/report_format.h"

namespace bench {

namespace {

// The cells must keep the order of the eleven headings in write_traffic_section. Without has_pit
// the last two are dashes, so that they don't read as a measured zero.
void write_run(std::ostream &out, const Setting &setting, const char *platform,
               const TrafficRun &run, bool has_pit) {
    out << "| " << setting.name << " | " << platform << " | " << run.exit_status << " | "
        << grouped(run.ports.traced) << " | " << grouped(run.data_bytes) << " | "
        << fixed(double(run.ports.traced) / double(run.data_bytes), 4) << " | "
        << fixed(floor_ratio(run), 6) << " | " << grouped(run.ports.ec_busy_status) << " | "
        << grouped(run.clock_reads) << " | "
        << (has_pit ? grouped(run.ports.pit_in_waits) : std::string("—")) << " | "
        << (has_pit ? grouped(run.ports.pit_elsewhere) : std::string("—")) << " |\n";
}

} // namespace

void write_traffic_section(std::ostream &out, const std::vector<TrafficRow> &rows) {
    out << "| setting | run on | exit | accesses to the traced ports | data bytes moved "
           "| accesses per data byte | ratio to the floor | busy EC status reads "
           "| clock reads in the waits | PIT accesses in the waits | PIT accesses elsewhere "
           "|\n|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    for (const TrafficRow &row : rows) {
        write_run(out, row.setting, "simulated PC", row.sim, false);
        write_run(out, row.setting, "vpc", row.vpc, true);
    }
    out << "\n";
    // The caller must pass at least one row and put the setting with the always ready EC first.
    const TrafficRow &ready = rows.front();
    // Both platforms must meet the goal, and a ratio equal to it still does. A run that moved no
    // data has an infinite ratio and misses it.
    const bool met = floor_ratio(ready.sim) <= TRAFFIC_GOAL_RATIO &&
                     floor_ratio(ready.vpc) <= TRAFFIC_GOAL_RATIO;
    out << "Goal: at most " << fixed(TRAFFIC_GOAL_RATIO, 3)
        << " times the floor with an EC that is always ready. Measured: "
        << fixed(floor_ratio(ready.sim), 6) << " on the simulated PC, "
        << fixed(floor_ratio(ready.vpc), 6) << " on vpc; " << verdict(met)
        << ". The test "
           "`bench.Platforms/FlashTraffic.ReadyEcStaysWithinTheTrafficAndInstructionGoals` "
           "fails when either goes above it.\n\n";
}

} // namespace bench
