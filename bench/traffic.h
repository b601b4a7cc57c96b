// One run of the tool on the simulated PC, through the core in-process (morvi-sim's way) or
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

// What to run: the simulated PC, the folder the tool runs in (file names on its command line
// are relative to it, so that none begins with the switch character), its command line after
// the program name, and what the flash must start with afterwards.
struct FlashJob {
    sim::MachineConfig config;
    std::string folder;
    std::vector<std::string> arguments;
    std::vector<uint8_t> expected_flash;
};

struct EcRequestCounts {
    uint64_t erases = 0;
    uint64_t programs = 0;
    uint64_t reads = 0;
    uint64_t program_bytes = 0;      // data bytes the program requests stored
    uint64_t read_bytes = 0;         // data bytes the read requests gave the host
    uint64_t request_bytes = 0;      // to the command port, request codes and parameters
    uint8_t first_block_request = 0; // erase, program or read: what the tool did first to a block
    // The final pass: the reads after the last erase or program request, but for the read-back
    // that follows a program. (For /C a last block left untouched would count its own read.)
    uint64_t final_pass_reads = 0;
    uint64_t final_pass_bytes = 0;
};

struct TrafficRun {
    int exit_status = -1;
    PortCounts ports;
    uint64_t data_bytes = 0;   // bytes of the program transfers and read-backs, as the EC took them
    uint64_t clock_reads = 0;  // platform clock reads in the bounded waits
    uint64_t instructions = 0; // vpc only: instructions the guest executed
    EcRequestCounts requests;
    bool flash_holds_image = false; // the flash starts with the job's expected_flash
    std::string screen;             // the final text screen, as morvi-sim prints it
    std::string failure;            // vpc: why the rig stopped the program
};

// Something that wants to watch a vpc run (the CPU profile) hooks in before it starts.
class RigWatcher {
  public:
    virtual ~RigWatcher() = default;
    virtual void attach(vpc::Rig &rig, PortTally &tally) = 0;
};

// Bytes of the program transfers and read-backs the EC took; whether its flash starts with image.
uint64_t transferred_bytes(const sim::EcModel &ec);
EcRequestCounts count_requests(const sim::EcModel &ec);
bool holds(const std::vector<uint8_t> &flash, const std::vector<uint8_t> &image);

// The process works in the folder for as long as this lives; throws when it cannot.
class InFolder {
  public:
    explicit InFolder(const std::string &folder);
    ~InFolder();
    InFolder(const InFolder &) = delete;
    InFolder &operator=(const InFolder &) = delete;

  private:
    std::string previous_;
};

TrafficRun run_sim(const FlashJob &job);
// In traffic_vpc.cpp, only where the vpc rig is built.
TrafficRun run_vpc(const FlashJob &job, const std::vector<uint8_t> &exe,
                   RigWatcher *watcher = nullptr);

// With an EC that is always ready, at most this many times the floor of two accesses per byte.
constexpr double TRAFFIC_GOAL_RATIO = 1.001;

// Accesses to the traced ports per data byte, over the floor of two per byte.
double floor_ratio(const TrafficRun &run);

} // namespace bench

#endif
