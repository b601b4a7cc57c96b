// Where MORVI.EXE spends its instructions on vpc: every translated block the guest runs is
// counted by its address and by the phase of the flash it ran in, the phase being read from
// the simulated EC's request log (what the EC is doing decides what the tool is doing).
#ifndef MORVI_BENCH_CPU_PROFILE_H
#define MORVI_BENCH_CPU_PROFILE_H

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <unicorn/unicorn.h>

#include "bench/traffic.h"

namespace sim {
class EcModel;
}
namespace vpc {
class Guest;
}

namespace bench {

enum Phase {
    PHASE_OTHER,       // start-up, set-up, teardown
    PHASE_AFTER_ERASE, // from an erase request to the next request: marks, blank check
    PHASE_PROGRAM,     // a program request and its data
    PHASE_READ_BACK,   // a read request until its last byte has come in
    PHASE_AFTER_READ,  // from there to the next request: compare, marks, the next block's reads
    // A read request that does not follow a program request: in a plain flash, the final pass's
    // (in /C, /B, /V and /R also the form's own reads). Then from its last byte to the next
    // request: compare, the next block of the image.
    PHASE_PASS_READ,
    PHASE_AFTER_PASS_READ,
    PHASE_COUNT
};

const char *phase_name(Phase phase);

struct BlockProfile {
    uint16_t segment = 0; // CS while it ran
    uint16_t offset = 0;  // IP of its first instruction
    uint32_t size = 0;    // bytes of code
    uint32_t instructions = 0;
    std::array<uint64_t, PHASE_COUNT> executions{};
    std::array<uint64_t, PHASE_COUNT> port_accesses{};
    uint64_t pit_accesses = 0; // in any phase
};

// A jump from one block to one at the same or a lower address: the closing edge of a loop.
struct BackEdge {
    size_t from; // index into blocks()
    size_t to;
    std::array<uint64_t, PHASE_COUNT> taken{};
};

struct PhaseTotals {
    uint64_t instructions = 0; // port instructions included
    uint64_t port_accesses = 0;
};

class CpuProfile : public RigWatcher {
  public:
    void attach(vpc::Rig &rig, PortTally &tally) override;

    const std::vector<BlockProfile> &blocks() const { return blocks_; }
    std::vector<BackEdge> back_edges() const;
    PhaseTotals totals(Phase phase) const;
    uint64_t instructions() const;

  private:
    static void on_block(uc_engine *uc, uint64_t address, uint32_t size, void *self);
    // Makes current_ the block's entry, creating it on its first run.
    bool find_block(uc_engine *uc, uint64_t address, uint32_t size);
    Phase current_phase() const;
    void note_edge(size_t from, size_t to);

    const sim::EcModel *ec_ = nullptr;
    vpc::Guest *guest_ = nullptr;
    std::vector<BlockProfile> blocks_;
    std::unordered_map<uint64_t, size_t> index_;   // address << 16 | size -> blocks_
    std::unordered_map<uint64_t, BackEdge> edges_; // from << 32 | to
    size_t current_ = 0;
    Phase phase_ = PHASE_OTHER;
    bool running_ = false;
};

} // namespace bench

#endif
