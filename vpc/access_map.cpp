#include "vpc/access_map.h"

#include <algorithm>

#include "vpc/guest.h"

namespace vpc {

AccessMap::AccessMap() : bytes_(MEMORY_SIZE, ACCESS_NONE) {}

void AccessMap::set(uint32_t first, uint32_t size, uint8_t access) {
    if (size == 0) {
        return;
    }
    // With 16-byte paragraphs, first 123h and size 10h cover 120h up to 140h.
    const uint32_t start = first / PARAGRAPH * PARAGRAPH;
    const uint32_t end = ((first + size - 1) / PARAGRAPH + 1) * PARAGRAPH;
    set_bytes(start, end - start, access);
}

void AccessMap::add(uint32_t first, uint32_t size, uint8_t access) {
    if (size == 0) {
        return;
    }
    const uint32_t start = first / PARAGRAPH * PARAGRAPH;
    const uint32_t end =
        std::min<uint64_t>(((uint64_t(first) + size - 1) / PARAGRAPH + 1) * PARAGRAPH, MEMORY_SIZE);
    for (uint32_t a = std::min(start, MEMORY_SIZE); a < end; ++a) {
        bytes_[a] = uint8_t(bytes_[a] | access);
    }
}

void AccessMap::set_bytes(uint32_t first, uint32_t size, uint8_t access) {
    const uint32_t begin = std::min<uint32_t>(first, MEMORY_SIZE);
    // The sum is taken in 64 bits so that a range near 4 GiB is clipped to the end of memory
    // instead of wrapping.
    const uint32_t end = std::min<uint64_t>(uint64_t(first) + size, MEMORY_SIZE);
    std::fill(bytes_.begin() + begin, bytes_.begin() + end, access);
}

bool AccessMap::allows(uint32_t address, uint32_t size, uint8_t access) const {
    if (size == 0) {
        return true;
    }
    const uint64_t end = uint64_t(address) + size;
    if (end > MEMORY_SIZE) {
        return false;
    }
    for (uint32_t a = address; a < end; ++a) {
        if ((bytes_[a] & access) != access) {
            return false;
        }
    }
    return true;
}

} // namespace vpc
