// The blocks of a run: their size, the current one, and the four 32 KiB buffers that carry the
// two halves of an image block and of a block read back.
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

extern int16_t block_index;
extern uint16_t retry_count; // failed attempts at the current block

extern Buffer image_buffer_a;
extern Buffer image_buffer_b;
extern Buffer readback_buffer_a;
extern Buffer readback_buffer_b;

// In the order image A, image B, read-back A, read-back B; false unless all four came.
bool allocate_buffers(void);
// In the order of their allocation; a buffer not obtained is skipped.
void free_buffers(void);
void fill_image_buffers(void);
void fill_buffers(void);
// Half B is compared only when half A matched.
bool readback_matches_image(void);

// The low 8 bits of block_index, as the requests carry it.
uint8_t current_block_number(void);

void reset_blocks_state(void);

#endif
