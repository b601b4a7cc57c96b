// The four 32 KiB buffers, each a DOS memory block of its own outside the program's segments;
// a Buffer is the block's segment, and its bytes start at offset 0.
// References: Ralf Brown's Interrupt List, INT 21h functions 48h and 49h.
#include "platform/dos/dos_calls.h"
#include "platform/dos/far_memory.h"
#include "platform/platform.h"

namespace {

const uint16_t PARAGRAPH_SHIFT = 4;
const uint16_t PARAGRAPH_BYTES = 16;

uint16_t paragraphs_for(uint16_t bytes) {
    return static_cast<uint16_t>((static_cast<uint32_t>(bytes) + PARAGRAPH_BYTES - 1) >>
                                 PARAGRAPH_SHIFT);
}

} // namespace

Buffer mem_alloc(uint16_t size) {
    uint16_t segment = 0;
    if (!dos_allocate(paragraphs_for(size), &segment)) {
        return NO_BUFFER;
    }
    return segment;
}

void mem_free(Buffer buffer) {
    if (buffer != NO_BUFFER) {
        dos_free(buffer);
    }
}

void buffer_fill(Buffer buffer, uint8_t value, uint16_t count) {
    far_fill_bytes(buffer, value, count);
}

uint8_t buffer_read_byte(Buffer buffer, uint16_t offset) {
    return far_read_byte(buffer, offset);
}

uint32_t buffer_read_four(Buffer buffer, uint16_t offset) {
    return far_read_dword(buffer, offset);
}

void buffer_write_byte(Buffer buffer, uint16_t offset, uint8_t value) {
    far_write_byte(buffer, offset, value);
}

bool buffers_equal(Buffer first, Buffer second, uint16_t count) {
    return far_equal_bytes(first, second, count);
}

bool buffer_holds_only(Buffer buffer, uint8_t value, uint16_t count) {
    return far_holds_only(buffer, value, count);
}
