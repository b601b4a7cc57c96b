// What is flashed is what was checked: a run that hashes its image keeps a CRC-32 of each of
// its blocks from the one read before anything is sent, and every later read of a block is held
// against it before the block is used. A file changed between the reads (a second program, a
// stick pulled and put back) would otherwise be flashed, and end "ok", under the checked hash.
#ifndef MORVI_DRIVER_IMAGE_SUMS_H
#define MORVI_DRIVER_IMAGE_SUMS_H

#include "driver/blocks.h"

#include <stdint.h>

struct ImageSums {
    bool kept;         // the run keeps them: a job's run, or one with a record
    uint32_t position; // bytes summed so far
    uint32_t crc;      // of the block under way
    uint32_t block[MAX_BLOCKS];
};

// Before the read: the sums start over and are kept.
void image_sums_begin(ImageSums &sums);
// The next bytes of the file, in its order.
void image_sums_add(ImageSums &sums, const uint8_t *bytes, uint16_t count);
// After the read: the last block as the image buffers hold it, 0xFF past the file's end.
void image_sums_end(ImageSums &sums);
// The image buffers hold what the first read gave for that block; true when no sums are kept.
bool image_block_as_checked(const ImageSums &sums, const BlockBuffers &buffers, int16_t block);

#endif
