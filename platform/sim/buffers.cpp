// Buffer operations, bounds-checked on every byte.
#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "platform/sim/session.h"

Buffer mem_alloc(uint16_t size) {
    return sim::Session::current().buffers().allocate(size);
}

void mem_free(Buffer buffer) {
    sim::Session::current().buffers().free(buffer);
}

void buffer_fill(Buffer buffer, uint8_t value, uint16_t count) {
    // The whole range is checked here, before the loop, so a count that runs past the buffer stops
    // the run with no byte changed.
    uint8_t *bytes = sim::Session::current().buffers().bytes(buffer, 0, count);
    for (uint16_t i = 0; i < count; ++i) {
        bytes[i] = value;
    }
}

uint8_t buffer_read_byte(Buffer buffer, uint16_t offset) {
    return *sim::Session::current().buffers().bytes(buffer, offset, 1);
}

uint32_t buffer_read_four(Buffer buffer, uint16_t offset) {
    const uint8_t *bytes = sim::Session::current().buffers().bytes(buffer, offset, 4);
    // Lowest byte first, whatever the host's byte order: 78 56 34 12 (hex) gives 0x12345678. Each
    // byte is widened before its shift, as a top byte of 0x80 or more shifted as an int would
    // reach the sign bit.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

void buffer_write_byte(Buffer buffer, uint16_t offset, uint8_t value) {
    *sim::Session::current().buffers().bytes(buffer, offset, 1) = value;
}

bool buffers_equal(Buffer first, Buffer second, uint16_t count) {
    sim::BufferPool &pool = sim::Session::current().buffers();
    // A zero count is equal before either handle is looked up.
    return count == 0 ||
           std::memcmp(pool.bytes(first, 0, count), pool.bytes(second, 0, count), count) == 0;
}

bool buffer_holds_only(Buffer buffer, uint8_t value, uint16_t count) {
    const uint8_t *bytes = sim::Session::current().buffers().bytes(buffer, 0, count);
    // With a zero count this is true, but the handle has still gone through the pool.
    return std::all_of(bytes, bytes + count, [value](uint8_t byte) { return byte == value; });
}
