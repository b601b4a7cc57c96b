/*
 * Manages the four half-block buffers and a bitmap of changed blocks. Buffers are allocated before
 * they are filled or compared, and the same BlockBuffers object is passed to each step until it is
 * freed.
 */
#include "driver/blocks.h"

#include "controller/ec_flash_requests.h"

namespace {

uint8_t block_bit(int16_t block) {
    // Block 10 has 10 % 8 = 2, so its mask is 0x04, in byte 10 / 8 = 1.
    return static_cast<uint8_t>(1u << (static_cast<uint16_t>(block) % BITS_PER_BYTE));
}

bool half_has_data(Buffer half) {
    return !buffer_holds_only(half, ERASED_BYTE, HALF_SIZE);
}

} // namespace

bool allocate_buffers(BlockBuffers &buffers) {
    buffers.image_a = mem_alloc(HALF_SIZE);
    buffers.image_b = mem_alloc(HALF_SIZE);
    buffers.readback_a = mem_alloc(HALF_SIZE);
    buffers.readback_b = mem_alloc(HALF_SIZE);
    // All four requests are made before this test, so a false result can leave some buffers held
    // for free_buffers to release.
    return buffers.image_a != NO_BUFFER && buffers.image_b != NO_BUFFER &&
           buffers.readback_a != NO_BUFFER && buffers.readback_b != NO_BUFFER;
}

void free_buffers(BlockBuffers &buffers) {
    mem_free(buffers.image_a);
    mem_free(buffers.image_b);
    mem_free(buffers.readback_a);
    mem_free(buffers.readback_b);
    buffers = BlockBuffers();
}

void fill_image_buffers(const BlockBuffers &buffers) {
    buffer_fill(buffers.image_a, ERASED_BYTE, HALF_SIZE);
    buffer_fill(buffers.image_b, ERASED_BYTE, HALF_SIZE);
}

void fill_buffers(const BlockBuffers &buffers) {
    fill_image_buffers(buffers);
    buffer_fill(buffers.readback_a, ERASED_BYTE, HALF_SIZE);
    buffer_fill(buffers.readback_b, ERASED_BYTE, HALF_SIZE);
}

bool readback_matches_image(const BlockBuffers &buffers) {
    return buffers_equal(buffers.image_a, buffers.readback_a, HALF_SIZE) &&
           buffers_equal(buffers.image_b, buffers.readback_b, HALF_SIZE);
}

bool block_has_data(const BlockBuffers &buffers) {
    return half_has_data(buffers.image_a) || half_has_data(buffers.image_b);
}

void note_block_changed(ChangedBlocks &changed, int16_t block) {
    // The block must be 0 to 255: NO_BLOCK would turn into 65535 and index byte 8191 of a 32-byte
    // array.
    changed.bits[static_cast<uint16_t>(block) / BITS_PER_BYTE] |= block_bit(block);
}

bool block_changed(const ChangedBlocks &changed, int16_t block) {
    return (changed.bits[static_cast<uint16_t>(block) / BITS_PER_BYTE] & block_bit(block)) != 0;
}

int16_t last_changed_block(const ChangedBlocks &changed) {
    // Counting down makes the first hit the highest block number, not the latest one changed; the
    // signed counter reaches -1 and ends the loop.
    for (int16_t block = MAX_BLOCKS - 1; block >= 0; --block) {
        if (block_changed(changed, block)) {
            return block;
        }
    }
    return NO_BLOCK;
}
