// The blocks of a run: their size, the four 32 KiB buffers that carry the two halves of an image
// block and of a block read back, and the record of the blocks a run erased.
#ifndef MORVI_DRIVER_BLOCKS_H
#define MORVI_DRIVER_BLOCKS_H

#include "platform/platform.h"

#include <stdint.h>

const uint32_t BLOCK_SIZE = 65536;
const uint16_t IMAGE_ITEM_SIZE = 4;
const uint16_t ITEMS_PER_HALF = 8192;
const uint16_t MAX_BLOCKS = 256; // the requests carry the block number as one byte
const uint16_t MAX_BLOCK_ATTEMPTS = 10;
const uint8_t ERASED_BYTE = 0xFF;
const int16_t NO_BLOCK = -1;

struct BlockBuffers {
    Buffer image_a; // what the block must hold, both halves
    Buffer image_b;
    Buffer readback_a; // the block as the EC gave it back
    Buffer readback_b;
};

// In the order image A, image B, read-back A, read-back B; false unless all four came.
bool allocate_buffers(BlockBuffers &buffers);
// In the order of their allocation; a buffer not obtained is skipped.
void free_buffers(BlockBuffers &buffers);
void fill_image_buffers(const BlockBuffers &buffers);
void fill_buffers(const BlockBuffers &buffers);
// Half B is compared only when half A matched.
bool readback_matches_image(const BlockBuffers &buffers);
// False when all 65,536 bytes of the image buffers are 0xFF: the block is erased, not programmed.
bool block_has_data(const BlockBuffers &buffers);

// The low 8 bits of a block's number, as the requests carry it.
inline uint8_t request_block(int16_t block) {
    return static_cast<uint8_t>(block);
}

const uint16_t BITS_PER_BYTE = 8;

// The blocks a run erased, one bit each.
struct ChangedBlocks {
    uint8_t bits[MAX_BLOCKS / BITS_PER_BYTE];
};

// Called before the block's first erase.
void note_block_changed(ChangedBlocks &changed, int16_t block);
bool block_changed(const ChangedBlocks &changed, int16_t block);
// NO_BLOCK when none was.
int16_t last_changed_block(const ChangedBlocks &changed);

#endif
