/*
 * Counts what the guest executes, block by block. Unicorn calls on_block as each block starts,
 * which finds the block's entry, fixes the phase from the EC's last requests and records a
 * backward jump from the block before. The port observer adds accesses to that same current block
 * and phase, and totals() later multiplies executions by block length.
 */
#include "bench/cpu_profile.h"

#include <stdexcept>

#include "sim/ec_interface.h"
#include "sim/ec_model.h"
#include "sim/pit.h"
#include "vpc/rig.h"

namespace bench {

const char *phase_name(Phase phase) {
    switch (phase) {
    case PHASE_AFTER_ERASE:
        return "after erase";
    case PHASE_PROGRAM:
        return "program";
    case PHASE_READ_BACK:
        return "read-back";
    case PHASE_AFTER_READ:
        return "after read-back";
    case PHASE_PASS_READ:
        return "final pass read";
    case PHASE_AFTER_PASS_READ:
        return "after final pass read";
    default:
        return "other";
    }
}

// Stores pointers into the rig and hands out its own address, so the profile must stay in place
// while the rig runs.
void CpuProfile::attach(vpc::Rig &rig, PortTally &tally) {
    ec_ = &rig.machine().ec();
    guest_ = &rig.guest();
    uc_hook hook = 0;
    // In Unicorn a begin above the end, here 1 and 0, hooks every address.
    if (uc_hook_add(rig.guest().engine(), &hook, UC_HOOK_BLOCK, reinterpret_cast<void *>(&on_block),
                    this, 1, 0) != UC_ERR_OK) {
        throw std::runtime_error("cannot hook translated blocks");
    }
    // A port access belongs to the block that is running when it happens.
    tally.set_observer([this](uint16_t port) {
        if (!running_) {
            return;
        }
        BlockProfile &block = blocks_[current_];
        ++block.port_accesses[phase_];
        if (port == sim::PIT_CHANNEL0_PORT || port == sim::PIT_MODE_PORT) {
            ++block.pit_accesses;
        }
    });
}

Phase CpuProfile::current_phase() const {
    if (ec_->requests().empty()) {
        return PHASE_OTHER;
    }
    const std::vector<sim::EcRequest> &requests = ec_->requests();
    const sim::EcRequest &last = requests.back();
    // The request before the last tells a read-back from a final pass read.
    const bool read_back =
        requests.size() >= 2 && requests[requests.size() - 2].code == sim::FLASH_PROGRAM;
    // With 65,535 bytes in, the read is still running; with 65,536 it has ended.
    const bool coming_in = last.data_bytes < sim::FLASH_BLOCK_SIZE;
    switch (last.code) {
    case sim::FLASH_ERASE:
        return PHASE_AFTER_ERASE;
    case sim::FLASH_PROGRAM:
        return PHASE_PROGRAM;
    case sim::FLASH_READ:
        if (read_back) {
            return coming_in ? PHASE_READ_BACK : PHASE_AFTER_READ;
        }
        return coming_in ? PHASE_PASS_READ : PHASE_AFTER_PASS_READ;
    default:
        return PHASE_OTHER;
    }
}

bool CpuProfile::find_block(uc_engine *uc, uint64_t address, uint32_t size) {
    // Blocks that start alike but differ in length get separate entries: address 0x10100 and size
    // 0x20 give 0x101000020.
    const uint64_t key = address << 16 | size;
    auto found = index_.find(key);
    if (found != index_.end()) {
        current_ = found->second;
        return true;
    }
    BlockProfile block;
    uint64_t cs = 0;
    uc_tb cached{};
    if (uc_reg_read(uc, UC_X86_REG_CS, &cs) != UC_ERR_OK ||
        uc_ctl_request_cache(uc, address, &cached) != UC_ERR_OK) {
        return false;
    }
    block.segment = static_cast<uint16_t>(cs);
    // IP is what remains after the segment base: CS 0x1000 and address 0x10123 give 0x0123.
    block.offset = static_cast<uint16_t>(address - (cs << 4));
    block.size = size;
    block.instructions = cached.icount;
    current_ = blocks_.size();
    index_.emplace(key, current_);
    blocks_.push_back(block);
    return true;
}

void CpuProfile::on_block(uc_engine *uc, uint64_t address, uint32_t size, void *self) {
    CpuProfile &profile = *static_cast<CpuProfile *>(self);
    if (profile.guest_->outcome() != vpc::Outcome::Running) {
        return;
    }
    // Saved first, because find_block moves current_.
    const size_t previous = profile.current_;
    if (!profile.find_block(uc, address, size)) {
        profile.guest_->fault("the profile cannot inspect the block at " + profile.guest_->where());
        return;
    }
    // Fixed for the whole block, so a request sent inside it changes the phase from the next block
    // on.
    profile.phase_ = profile.current_phase();
    if (profile.running_) {
        profile.note_edge(previous, profile.current_);
    }
    profile.running_ = true;
    ++profile.blocks_[profile.current_].executions[profile.phase_];
}

void CpuProfile::note_edge(size_t from, size_t to) {
    const BlockProfile &source = blocks_[from];
    const BlockProfile &target = blocks_[to];
    // From offset 0x200 to 0x1F0 counts, and so does a block that jumps to itself; forward moves
    // and changes of segment don't.
    if (source.segment != target.segment || target.offset > source.offset) {
        return;
    }
    const uint64_t key = uint64_t(from) << 32 | to;
    auto found = edges_.find(key);
    if (found == edges_.end()) {
        found = edges_.emplace(key, BackEdge{from, to, {}}).first;
    }
    ++found->second.taken[phase_];
}

// The edges come from a hash map, so their order is not fixed.
std::vector<BackEdge> CpuProfile::back_edges() const {
    std::vector<BackEdge> edges;
    for (const auto &entry : edges_) {
        edges.push_back(entry.second);
    }
    return edges;
}

PhaseTotals CpuProfile::totals(Phase phase) const {
    PhaseTotals totals;
    for (const BlockProfile &block : blocks_) {
        // A block of 5 instructions run 100 times adds 500.
        totals.instructions += block.executions[phase] * block.instructions;
        totals.port_accesses += block.port_accesses[phase];
    }
    return totals;
}

uint64_t CpuProfile::instructions() const {
    uint64_t sum = 0;
    for (int phase = 0; phase < PHASE_COUNT; ++phase) {
        sum += totals(Phase(phase)).instructions;
    }
    return sum;
}

} // namespace bench
