// Watches what the guest executes, one translated block at a time: counts instructions exactly
// (each block's instruction count, taken once from the translator's cache), refuses code outside
// the program's own memory, and stops a program that runs past its instruction budget or spins
// too long without touching a port or calling DOS or the BIOS.
#ifndef MORVI_VPC_CODE_WATCH_H
#define MORVI_VPC_CODE_WATCH_H

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "vpc/access_map.h"
#include "vpc/guest.h"

namespace vpc {

class CodeWatch {
  public:
    CodeWatch(Guest &guest, const AccessMap &access, uint64_t budget, uint64_t quiet_budget);
    uint64_t instructions() const { return instructions_; }
    // The program did some I/O: its quiet stretch starts again.
    void note_io() { last_io_ = instructions_; }
    // Asked at each instruction boundary where a block starts (its linear address); true when
    // it sent the CPU elsewhere (an interrupt), so the block does not run now.
    void set_boundary(std::function<bool(uint64_t)> boundary) { boundary_ = std::move(boundary); }

  private:
    static void on_block(uc_engine *uc, uint64_t address, uint32_t size, void *self);
    uint32_t block_instructions(uint64_t address, uint32_t size);

    Guest &guest_;
    const AccessMap &access_;
    uint64_t budget_;
    uint64_t quiet_budget_;
    uint64_t instructions_ = 0;
    uint64_t last_io_ = 0;
    std::function<bool(uint64_t)> boundary_;
    std::unordered_map<uint64_t, uint32_t> counts_; // address << 16 | size -> instructions
};

} // namespace vpc

#endif
