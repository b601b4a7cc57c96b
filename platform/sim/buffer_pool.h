// The buffers the tool obtains with mem_alloc, by handle, with every misuse stopping the run:
// a core bug must show in the tests, not corrupt memory.
#ifndef MORVI_PLATFORM_SIM_BUFFER_POOL_H
#define MORVI_PLATFORM_SIM_BUFFER_POOL_H

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace sim {

struct BufferEvent {
    bool allocated; // false: freed
    Buffer buffer;  // NO_BUFFER for an allocation that was refused
    uint16_t size;
};

class BufferPool {
  public:
    // refused_allocation: the 1-based mem_alloc call that yields NO_BUFFER; 0 for none.
    explicit BufferPool(uint32_t refused_allocation = 0) : refused_(refused_allocation) {}
    Buffer allocate(uint16_t size);
    void free(Buffer buffer);
    // Aborts unless offset .. offset + count - 1 lies inside a held buffer.
    uint8_t *bytes(Buffer buffer, uint32_t offset, uint32_t count);
    const std::vector<BufferEvent> &events() const { return events_; }
    std::vector<Buffer> held() const; // in allocation order
    // What program end does with buffers still held; not recorded as frees.
    void free_all();

  private:
    uint32_t refused_;
    uint32_t calls_ = 0;
    struct Slot {
        bool held;
        std::vector<uint8_t> bytes;
    };
    Slot *held_slot(Buffer buffer);
    std::vector<Slot> slots_; // index: handle - 1; handles are never reused in a run
    std::vector<BufferEvent> events_;
};

} // namespace sim

#endif
