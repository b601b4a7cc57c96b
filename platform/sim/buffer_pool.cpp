/*
 * Hands out byte vectors under 16-bit handles, handle n standing for slot n - 1. Slots are
 * appended and stay in place after a free, so a stale handle is still recognised. Release and
 * access both look the handle up through held_slot and abort on a bad one, while a refused
 * allocation is an ordinary NO_BUFFER result.
 */
#include "platform/sim/buffer_pool.h"

#include <cstdio>
#include <cstdlib>

namespace sim {

namespace {

// Contents are undefined after mem_alloc; a fixed pattern keeps runs repeatable.
constexpr uint8_t FRESH_BUFFER_BYTE = 0xCC;
// Handles start at 1, so a 65536th slot would cast to 0, which is NO_BUFFER.
constexpr size_t MAX_HANDLE = 0xFFFF;

[[noreturn]] void misuse(const char *what, Buffer buffer) {
    std::fprintf(stderr, "platform/sim: %s (buffer %u)\n", what, static_cast<unsigned>(buffer));
    std::abort();
}

} // namespace

Buffer BufferPool::allocate(uint16_t size) {
    ++calls_;
    // calls_ is already incremented, so the first call compares as 1. Freed slots still count
    // towards the handle limit.
    if (calls_ == refused_ || slots_.size() >= MAX_HANDLE) {
        events_.push_back(BufferEvent{true, NO_BUFFER, size});
        return NO_BUFFER;
    }
    slots_.push_back(Slot{true, std::vector<uint8_t>(size, FRESH_BUFFER_BYTE)});
    const auto buffer = static_cast<Buffer>(slots_.size());
    events_.push_back(BufferEvent{true, buffer, size});
    return buffer;
}

BufferPool::Slot *BufferPool::held_slot(Buffer buffer) {
    if (buffer == NO_BUFFER || buffer > slots_.size() || !slots_[buffer - 1].held) {
        return nullptr;
    }
    return &slots_[buffer - 1];
}

void BufferPool::free(Buffer buffer) {
    if (buffer == NO_BUFFER) {
        return;
    }
    Slot *slot = held_slot(buffer);
    if (slot == nullptr) {
        misuse("mem_free of a buffer not held", buffer);
    }
    // The size must be recorded before the vector is replaced below.
    events_.push_back(BufferEvent{false, buffer, static_cast<uint16_t>(slot->bytes.size())});
    slot->held = false;
    slot->bytes = std::vector<uint8_t>();
}

uint8_t *BufferPool::bytes(Buffer buffer, uint32_t offset, uint32_t count) {
    Slot *slot = held_slot(buffer);
    if (slot == nullptr) {
        misuse("access to a buffer not held", buffer);
    }
    std::vector<uint8_t> &bytes = slot->bytes;
    // Testing offset first keeps the subtraction from wrapping. In a 16-byte buffer, offset 10
    // with count 7 aborts because 7 > 6.
    if (offset > bytes.size() || count > bytes.size() - offset) {
        misuse("access past the end of a buffer", buffer);
    }
    return bytes.data() + offset;
}

void BufferPool::free_all() {
    for (Slot &slot : slots_) {
        slot.held = false;
        slot.bytes = std::vector<uint8_t>();
    }
}

std::vector<Buffer> BufferPool::held() const {
    std::vector<Buffer> buffers;
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].held) {
            buffers.push_back(static_cast<Buffer>(i + 1));
        }
    }
    return buffers;
}

} // namespace sim
