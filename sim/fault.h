// Faults a run can be given (--fault), and their text form.
#ifndef MORVI_SIM_FAULT_H
#define MORVI_SIM_FAULT_H

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

enum class FaultKind {
    Corrupt,
    Silent,
    SilentFromId, // "silent:id": from FLASH_READ_ID on
    StuckIbf,
    ReadError,
    WriteError,
    FlakyRead,
    NoMemory,
    KbcStuck,
    IgnoreErase,   // the erase request of BLOCK is acknowledged and does nothing
    LogWriteError, // "write-error:log": the log's disk is full, it takes no byte
    ImageChanges,  // before the tool's PASS over the image, a byte of its last block changes
    PowerCut       // the power goes when the EC takes the erase request of BLOCK
};

struct Fault {
    FaultKind kind;
    uint32_t block = 0;  // Corrupt, Silent, StuckIbf, ReadError, WriteError, FlakyRead,
                         // IgnoreErase, PowerCut
    uint32_t offset = 0; // Corrupt
    uint32_t count = 0;  // Corrupt: programs affected; FlakyRead: read requests affected;
                         // NoMemory / KbcStuck: which one (1-based)
    uint32_t pass = 1;   // ReadError: the tool's pass over the image that fails (1 to 3);
                         // ImageChanges: the pass that finds the image changed (2 or 3)
};

// A pass over the image begins with each read from its start: the check before anything is
// sent is pass 1, the flashing sequence's own read pass 2, the final pass's read pass 3.
constexpr uint32_t CHECK_PASS = 1;
constexpr uint32_t FLASH_PASS = 2;
constexpr uint32_t FINAL_PASS = 3;

// "corrupt:BLOCK:OFFSET:COUNT", "silent:BLOCK", "silent:id", "stuck-ibf:BLOCK",
// "read-error:BLOCK[:PASS]", "write-error:BLOCK", "write-error:log", "flaky-read:BLOCK:N",
// "no-memory:N", "kbc-stuck:N", "ignore-erase:BLOCK", "image-changes:PASS" (PASS 2 or 3: just
// before that pass over the image begins, bit 0 of the first byte of the image's last block
// flips on the disk) or "power-cut:BLOCK" (the EC takes the erase request of BLOCK and the
// power goes before it acts; the run stops with status 72 and the files keep only what was
// committed or closed before). On failure returns false and says why in error.
bool parse_fault(const std::string &text, Fault &fault, std::string &error);

// The first fault of that kind naming that block, or null.
const Fault *find_fault(const std::vector<Fault> &faults, FaultKind kind, uint32_t block);

// True when a read of length bytes at position, in that pass over the image, touches the first
// half of a block that a read-error fault names for that pass.
bool read_error_hits(const std::vector<Fault> &faults, uint32_t pass, uint64_t position,
                     uint64_t length);

// How many more bytes a file the tool creates takes once it holds `written`: a write-error
// fault fills the disk at its block's data; UINT64_MAX without one. The log has a fault of its
// own.
uint64_t write_error_room(const std::vector<Fault> &faults, uint64_t written);

// True when "write-error:log" is among the faults.
bool log_disk_full(const std::vector<Fault> &faults);

// The bit that image-changes flips in the byte at image_change_offset().
constexpr uint8_t IMAGE_CHANGE_BIT = 0x01;

// True when an image-changes fault names this pass, so that the image changes just before the
// pass's first read.
bool image_changes_before(const std::vector<Fault> &faults, uint32_t pass);

// The byte of a file of size bytes (not 0) that image-changes changes: the first of its last
// 64 KiB block.
uint64_t image_change_offset(uint64_t size);

} // namespace sim

#endif
