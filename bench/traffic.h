// One flash of an image on the simulated PC, through the core in-process (morvi-sim's way) or
// through MORVI.EXE on the vpc rig, with its port traffic counted.
#ifndef MORVI_BENCH_TRAFFIC_H
#define MORVI_BENCH_TRAFFIC_H

#include <cstdint>
#include <string>
#include <vector>

#include "bench/port_tally.h"
#include "sim/machine_config.h"

namespace sim {
class EcModel;
}
namespace vpc {
class Rig;
}

namespace bench {

struct TrafficRun {
    int exit_status = -1;
    PortCounts ports;
    uint64_t data_bytes = 0;   // bytes of the program transfers and read-backs, as the EC took them
    uint64_t clock_reads = 0;  // platform clock reads in the bounded waits
    uint64_t instructions = 0; // vpc only: instructions the guest executed
    bool flash_holds_image = false;
    std::string failure; // vpc: why the rig stopped the program
};

// Something that wants to watch a vpc run (the CPU profile) hooks in before it starts.
class RigWatcher {
  public:
    virtual ~RigWatcher() = default;
    virtual void attach(vpc::Rig &rig, PortTally &tally) = 0;
};

// Bytes of the program transfers and read-backs the EC took; whether its flash starts with image.
uint64_t transferred_bytes(const sim::EcModel &ec);
bool holds(const std::vector<uint8_t> &flash, const std::vector<uint8_t> &image);

TrafficRun run_sim(const sim::MachineConfig &config, const std::string &image_path,
                   const std::vector<uint8_t> &image);
// In traffic_vpc.cpp, only where the vpc rig is built.
TrafficRun run_vpc(const sim::MachineConfig &config, const std::vector<uint8_t> &exe,
                   const std::string &image_path, const std::vector<uint8_t> &image,
                   RigWatcher *watcher = nullptr);

// With an EC that is always ready, at most this many times the floor of two accesses per byte.
constexpr double TRAFFIC_GOAL_RATIO = 1.001;

// Accesses to the traced ports per data byte, over the floor of two per byte.
double floor_ratio(const TrafficRun &run);

} // namespace bench

#endif
