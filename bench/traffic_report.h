// Item 1 of the report: port traffic per data byte, on the simulated PC and on vpc.
#ifndef MORVI_BENCH_TRAFFIC_REPORT_H
#define MORVI_BENCH_TRAFFIC_REPORT_H

#include <ostream>
#include <vector>

#include "bench/bench_case.h"
#include "bench/traffic.h"

namespace bench {

struct TrafficRow {
    Setting setting;
    TrafficRun sim;
    TrafficRun vpc;
};

void write_traffic_section(std::ostream &out, const std::vector<TrafficRow> &rows);

} // namespace bench

#endif
