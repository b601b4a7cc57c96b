/*
 * Adds up the instructions of the blocks the guest enters and faults it at either of two limits.
 * on_block() lets the boundary callback divert the CPU first, then checks that the block may
 * execute, and only then counts it. note_io() records the running total, so the quiet limit
 * measures the distance from the last I/O. The engine keeps a pointer to this object, which must
 * therefore stay alive and in place while the guest runs.
 */
#include "vpc/code_watch.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace vpc {

CodeWatch::CodeWatch(Guest &guest, const AccessMap &access, uint64_t budget, uint64_t quiet_budget)
    : guest_(guest), access_(access), budget_(budget), quiet_budget_(quiet_budget) {
    uc_hook hook = 0;
    // A begin address above the end address makes Unicorn call the hook for every address.
    if (uc_hook_add(guest.engine(), &hook, UC_HOOK_BLOCK, reinterpret_cast<void *>(&on_block), this,
                    1, 0) != UC_ERR_OK) {
        throw std::runtime_error("cannot hook translated blocks");
    }
}

uint32_t CodeWatch::block_instructions(uint64_t address, uint32_t size) {
    // The size sits in the low 16 bits: address 10100h with size 12h gives 101000012h. Including
    // it keeps blocks of different length at one address apart.
    const uint64_t key = address << 16 | size;
    auto found = counts_.find(key);
    if (found != counts_.end()) {
        return found->second;
    }
    uc_tb block{};
    if (uc_ctl_request_cache(guest_.engine(), address, &block) != UC_ERR_OK) {
        guest_.fault("cannot count the instructions of the block at " + guest_.where());
        return 0;
    }
    counts_.emplace(key, block.icount);
    return block.icount;
}

void CodeWatch::on_block(uc_engine *, uint64_t address, uint32_t size, void *self) {
    CodeWatch &watch = *static_cast<CodeWatch *>(self);
    // Once the guest has stopped, further blocks must not count or replace the first outcome.
    if (watch.guest_.outcome() != Outcome::Running) {
        return;
    }
    // A diverted block does not run now, so counting it here would count it again when the CPU
    // comes back.
    if (watch.boundary_ && watch.boundary_(address)) {
        return;
    }
    if (!watch.access_.allows(uint32_t(address), size, ACCESS_EXECUTE)) {
        char text[16];
        std::snprintf(text, sizeof text, "%05X", unsigned(address));
        watch.guest_.fault(std::string("code runs at ") + text +
                           "h, outside the program's memory (CS:IP " + watch.guest_.where() + ")");
        return;
    }
    // The block is counted whole before it runs. Reaching a limit exactly is allowed; one
    // instruction more is a fault.
    watch.instructions_ += watch.block_instructions(address, size);
    if (watch.instructions_ > watch.budget_) {
        watch.guest_.fault("the program ran past its budget of " + std::to_string(watch.budget_) +
                           " instructions (at " + watch.guest_.where() + ")");
    } else if (watch.instructions_ - watch.last_io_ > watch.quiet_budget_) {
        watch.guest_.fault("the program ran " + std::to_string(watch.quiet_budget_) +
                           " instructions without any I/O (at " + watch.guest_.where() + ")");
    }
}

} // namespace vpc
