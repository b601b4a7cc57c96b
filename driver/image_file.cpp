#include "driver/image_file.h"

#include "driver/blocks.h"

namespace {

Stream image_stream;
const char *image_name;

// The next block of the image into the image buffers; the whole items of its first half.
uint16_t read_block_halves(void) {
    uint16_t items_a =
        file_read_items(image_buffer_a, IMAGE_ITEM_SIZE, ITEMS_PER_HALF, image_stream);
    file_read_items(image_buffer_b, IMAGE_ITEM_SIZE, ITEMS_PER_HALF, image_stream);
    return items_a;
}

} // namespace

void image_file_take(Stream image, const char *name) {
    image_stream = image;
    image_name = name;
}

const char *image_file_name(void) {
    return image_name;
}

Outcome read_image_block(bool *more) {
    fill_buffers();
    uint16_t items_a = read_block_halves();
    // Told apart from the end of the file before the stop test.
    if (file_read_failed(image_stream)) {
        return READ_ERROR;
    }
    *more = !(items_a == 0 || (items_a < ITEMS_PER_HALF && block_index > 0));
    if (*more && block_index == MAX_BLOCKS) {
        return TOO_MANY_BLOCKS; // whatever size the file claimed at the start
    }
    return DONE;
}

bool image_file_from_start(void) {
    return file_rewind(image_stream);
}

bool read_next_image_block(void) {
    fill_image_buffers();
    read_block_halves();
    return !file_read_failed(image_stream);
}

void image_file_close(void) {
    if (image_stream != nullptr) {
        file_close(image_stream);
        image_stream = nullptr;
    }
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

uint32_t bytes_past_blocks(uint32_t size, int16_t blocks) {
    uint32_t taken = static_cast<uint32_t>(blocks) * BLOCK_SIZE;
    return size > taken ? size - taken : 0;
}

void reset_image_file_state(void) {
    image_stream = nullptr;
    image_name = nullptr;
}
