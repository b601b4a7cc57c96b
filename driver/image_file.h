// The image a flash or a verify works through: read block by block, by the stop rule.
#ifndef MORVI_DRIVER_IMAGE_FILE_H
#define MORVI_DRIVER_IMAGE_FILE_H

#include "driver/outcome.h"
#include "platform/platform.h"

#include <stdint.h>

// From here on the run owns the open image; name is as typed, for messages.
void image_file_take(Stream image, const char *name);
const char *image_file_name(void);
// Fills the four buffers and reads block block_index into the image buffers. DONE, with *more
// false where the stop rule ends the image; READ_ERROR; TOO_MANY_BLOCKS when the file still
// holds a block 256, which would carry block number 0.
Outcome read_image_block(bool *more);
// For the final pass: back to the start of the image, then each block into the image buffers
// again, in order; the read-back buffers are left as they are. False on a read error.
bool image_file_from_start(void);
bool read_next_image_block(void);
// Closes the image when the run holds one.
void image_file_close(void);

// The blocks the stop rule writes of an image of that many bytes: block 0 when its first half
// holds a whole item, each later one when its first half is whole.
uint16_t image_blocks(uint32_t size);
// The bytes of an image of that size past its first `blocks` blocks.
uint32_t bytes_past_blocks(uint32_t size, int16_t blocks);

void reset_image_file_state(void);

#endif
