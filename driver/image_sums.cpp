#include "driver/image_sums.h"

#include "controller/ec_flash_requests.h"
#include "job/crc32.h"

namespace {

const uint32_t SUMMED_BYTES_MOST = static_cast<uint32_t>(MAX_BLOCKS) * BLOCK_SIZE;

uint16_t block_of(uint32_t position) {
    return static_cast<uint16_t>(position / BLOCK_SIZE);
}

void close_block(ImageSums &sums) {
    sums.block[block_of(sums.position - 1)] = crc32_final(sums.crc);
    sums.crc = CRC32_START;
}

} // namespace

void image_sums_begin(ImageSums &sums) {
    sums.kept = true;
    sums.position = 0;
    sums.crc = CRC32_START;
}

// Bytes past block 255 are never flashed: the block loop stops there.
void image_sums_add(ImageSums &sums, const uint8_t *bytes, uint16_t count) {
    while (count > 0 && sums.position < SUMMED_BYTES_MOST) {
        const uint32_t left_in_block = BLOCK_SIZE - sums.position % BLOCK_SIZE;
        const uint16_t take = left_in_block < count ? static_cast<uint16_t>(left_in_block) : count;
        sums.crc = crc32_update(sums.crc, bytes, take);
        sums.position += take;
        bytes += take;
        count = static_cast<uint16_t>(count - take);
        if (sums.position % BLOCK_SIZE == 0) {
            close_block(sums);
        }
    }
}

void image_sums_end(ImageSums &sums) {
    const uint32_t in_block = sums.position % BLOCK_SIZE;
    if (in_block != 0) {
        sums.crc = crc32_update_repeated(sums.crc, ERASED_BYTE, BLOCK_SIZE - in_block);
        sums.position += BLOCK_SIZE - in_block;
        close_block(sums);
    }
}

bool image_block_as_checked(const ImageSums &sums, const BlockBuffers &buffers, int16_t block) {
    if (!sums.kept) {
        return true;
    }
    if (block < 0 || static_cast<uint32_t>(block) >= sums.position / BLOCK_SIZE) {
        return false; // the file has grown a block since
    }
    uint32_t crc = crc32_update_buffer(CRC32_START, buffers.image_a, HALF_SIZE);
    crc = crc32_update_buffer(crc, buffers.image_b, HALF_SIZE);
    return crc32_final(crc) == sums.block[block];
}
