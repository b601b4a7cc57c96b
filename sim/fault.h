// Faults a run can be given (--fault), and their text form.
#ifndef MORVI_SIM_FAULT_H
#define MORVI_SIM_FAULT_H

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

enum class FaultKind { Corrupt, Silent, StuckIbf, ReadError, NoMemory, KbcStuck };

struct Fault {
    FaultKind kind;
    uint32_t block = 0;  // Corrupt, Silent, StuckIbf, ReadError
    uint32_t offset = 0; // Corrupt
    uint32_t count = 0;  // Corrupt: programs affected; NoMemory / KbcStuck: which one (1-based)
};

// "corrupt:BLOCK:OFFSET:COUNT", "silent:BLOCK", "stuck-ibf:BLOCK", "read-error:BLOCK",
// "no-memory:N" or "kbc-stuck:N". On failure returns false and says why in error.
bool parse_fault(const std::string &text, Fault &fault, std::string &error);

// The first fault of that kind naming that block, or null.
const Fault *find_fault(const std::vector<Fault> &faults, FaultKind kind, uint32_t block);

} // namespace sim

#endif
