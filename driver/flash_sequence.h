// Writes the open image into the EC's flash block by block, with read-back verify.
#ifndef MORVI_DRIVER_FLASH_SEQUENCE_H
#define MORVI_DRIVER_FLASH_SEQUENCE_H

#include "platform/platform.h"

#include <stdint.h>

const uint32_t BLOCK_SIZE = 65536;
const uint16_t IMAGE_ITEM_SIZE = 4;
const uint16_t ITEMS_PER_HALF = 8192;
const uint16_t MAX_BLOCKS = 256; // the requests carry the block number as one byte
const uint16_t MAX_BLOCK_ATTEMPTS = 10;
const uint16_t SETUP_DELAY_MS = 200;
const uint16_t TEARDOWN_DELAY_MS = 100;
const uint8_t ERASED_BYTE = 0xFF;

// Program-wide state of the flashing run.
extern Buffer image_buffer_a;
extern Buffer image_buffer_b;
extern Buffer readback_buffer_a;
extern Buffer readback_buffer_b;
extern int16_t block_index;
extern uint16_t retry_count;

// Takes ownership of the open image file and closes it. image_name is the name as typed, for
// messages; image_size the size the file system reports. Returns the exit status.
int run_flash_sequence(Stream image, const char *image_name, uint32_t image_size);

bool block_has_data(void);
bool program_and_verify(void);

void reset_flash_sequence_state(void);

#endif
