#include "vpc/access_map.h"

#include "vpc/guest.h"

namespace vpc {

AccessMap::AccessMap() : paragraphs_(MEMORY_SIZE / PARAGRAPH, ACCESS_NONE) {}

void AccessMap::set(uint32_t first, uint32_t size, uint8_t access) {
    if (size == 0) {
        return;
    }
    const uint32_t last = first + size - 1;
    for (uint32_t p = first / PARAGRAPH; p <= last / PARAGRAPH && p < paragraphs_.size(); ++p) {
        paragraphs_[p] = access;
    }
}

bool AccessMap::allows(uint32_t address, uint32_t size, uint8_t access) const {
    if (size == 0) {
        return true;
    }
    const uint64_t last = uint64_t(address) + size - 1;
    if (last >= MEMORY_SIZE) {
        return false;
    }
    for (uint32_t p = address / PARAGRAPH; p <= last / PARAGRAPH; ++p) {
        if ((paragraphs_[p] & access) != access) {
            return false;
        }
    }
    return true;
}

} // namespace vpc
