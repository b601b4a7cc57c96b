// Conventional memory handed out the way DOS does it: a chain of blocks, each behind a one
// paragraph header, first fit. A loaded program owns the largest block until it shrinks it with
// AH=4Ah, so an allocation before that fails as it would under DOS.
// References: the DOS interrupt list (INT 21h AH=48h, 49h, 4Ah; memory control blocks).
#ifndef MORVI_VPC_DOS_MEMORY_H
#define MORVI_VPC_DOS_MEMORY_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vpc/access_map.h"

namespace vpc {

constexpr uint16_t DOS_ERROR_NOT_ENOUGH_MEMORY = 0x08;
constexpr uint16_t DOS_ERROR_BAD_BLOCK = 0x09;

struct MemoryResult {
    bool ok;
    uint16_t value;   // the block's segment on success, else the DOS error code
    uint16_t largest; // on failure: the most paragraphs that could have been had
};

class DosMemory {
  public:
    // Blocks live from first_header up to (not including) end_segment.
    DosMemory(uint16_t first_header, uint16_t end_segment, AccessMap &access);
    MemoryResult allocate(uint16_t paragraphs, uint16_t owner);
    MemoryResult resize(uint16_t segment, uint16_t paragraphs);
    // 0 or a DOS error code.
    uint16_t release(uint16_t segment);
    uint16_t largest_free() const;

  private:
    struct Block {
        uint16_t header; // the data starts one paragraph later
        uint16_t paragraphs;
        uint16_t owner; // 0: free
    };
    int find(uint16_t segment) const;
    void split(size_t index, uint16_t paragraphs);
    void merge_free_after(size_t index);
    void publish(const Block &block);

    std::vector<Block> blocks_;
    AccessMap &access_;
};

} // namespace vpc

#endif
