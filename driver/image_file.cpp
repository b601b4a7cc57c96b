#include "driver/image_file.h"

namespace {

// The next block of the image into the image buffers; the whole items of its first half.
uint16_t read_block_halves(const BlockBuffers &buffers, Stream stream) {
    uint16_t items_a = file_read_items(buffers.image_a, IMAGE_ITEM_SIZE, ITEMS_PER_HALF, stream);
    file_read_items(buffers.image_b, IMAGE_ITEM_SIZE, ITEMS_PER_HALF, stream);
    return items_a;
}

// Block 0 is taken when its first half holds a whole item, every later one only when its first
// half is whole.
bool stop_rule_takes(int16_t block, uint16_t items_a) {
    return !(items_a == 0 || (items_a < ITEMS_PER_HALF && block > 0));
}

} // namespace

Outcome for_each_image_block(RunState &run, ImageBlockStep step, void *context) {
    for (int16_t block = 0;; ++block) {
        run.block = block;
        fill_buffers(run.buffers);
        uint16_t items_a = read_block_halves(run.buffers, run.image.stream);
        // Told apart from the end of the file before the stop rule.
        if (file_read_failed(run.image.stream)) {
            return READ_ERROR;
        }
        if (!stop_rule_takes(block, items_a)) {
            run.blocks_taken = static_cast<uint16_t>(block);
            return DONE;
        }
        if (block == MAX_BLOCKS) {
            return TOO_MANY_BLOCKS; // whatever size the file claimed at the start
        }
        if (!image_block_as_checked(run.image.sums, run.buffers, block)) {
            return IMAGE_CHANGED;
        }
        Outcome end = step(run, context);
        if (end != DONE) {
            return end;
        }
    }
}

bool read_next_image_block(const BlockBuffers &buffers, Stream stream) {
    fill_image_buffers(buffers);
    read_block_halves(buffers, stream);
    return !file_read_failed(stream);
}

uint16_t image_blocks(uint32_t size) {
    const uint32_t whole_item = IMAGE_ITEM_SIZE;
    if (size < whole_item) {
        return 0;
    }
    uint32_t blocks = (size + BLOCK_SIZE / 2) / BLOCK_SIZE;
    if (blocks == 0) {
        return 1;
    }
    return blocks > MAX_BLOCKS ? MAX_BLOCKS : static_cast<uint16_t>(blocks);
}

uint32_t bytes_past_blocks(uint32_t size, uint16_t blocks) {
    uint32_t taken = static_cast<uint32_t>(blocks) * BLOCK_SIZE;
    return size > taken ? size - taken : 0;
}
