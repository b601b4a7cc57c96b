// The image a flash or a verify works through, read block by block by the stop rule.
#ifndef MORVI_DRIVER_IMAGE_FILE_H
#define MORVI_DRIVER_IMAGE_FILE_H

#include "driver/outcome.h"
#include "driver/run_state.h"
#include "platform/platform.h"

#include <stdint.h>

// What is done with one block of the image, which the image buffers hold; context is the
// step's own, as for_each_image_block was given it.
typedef Outcome (*ImageBlockStep)(RunState &run, void *context);

// From the image's current position, each block the stop rule takes (block 0 when its first half
// holds a whole item, each later one when its first half is whole) is read into the image buffers,
// the read-back buffers filled with 0xFF, and handed to step with run.block its number, from 0
// on. DONE once the stop rule ends the image, with run.blocks_taken the blocks it took; else
// the first outcome of step that is not DONE, READ_ERROR, or TOO_MANY_BLOCKS when the file still
// holds a block 256, which would carry block number 0; run.block is then the block.
Outcome for_each_image_block(RunState &run, ImageBlockStep step, void *context);

// The next block of the stream into the image buffers, 0xFF where the file ends; false on a read
// error. For a second look at the image after its loop.
bool read_next_image_block(const BlockBuffers &buffers, Stream stream);

// The blocks the stop rule takes of an image of that many bytes.
uint16_t image_blocks(uint32_t size);
// The bytes of an image of that size that lie past that many blocks.
uint32_t bytes_past_blocks(uint32_t size, uint16_t blocks);

#endif
