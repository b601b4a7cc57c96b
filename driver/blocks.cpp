#include "driver/blocks.h"

#include "controller/ec_flash_requests.h"

int16_t block_index;
uint16_t retry_count;

Buffer image_buffer_a;
Buffer image_buffer_b;
Buffer readback_buffer_a;
Buffer readback_buffer_b;

namespace {

void reset_buffer_handles(void) {
    image_buffer_a = NO_BUFFER;
    image_buffer_b = NO_BUFFER;
    readback_buffer_a = NO_BUFFER;
    readback_buffer_b = NO_BUFFER;
}

} // namespace

bool allocate_buffers(void) {
    image_buffer_a = mem_alloc(HALF_SIZE);
    image_buffer_b = mem_alloc(HALF_SIZE);
    readback_buffer_a = mem_alloc(HALF_SIZE);
    readback_buffer_b = mem_alloc(HALF_SIZE);
    return image_buffer_a != NO_BUFFER && image_buffer_b != NO_BUFFER &&
           readback_buffer_a != NO_BUFFER && readback_buffer_b != NO_BUFFER;
}

void free_buffers(void) {
    mem_free(image_buffer_a);
    mem_free(image_buffer_b);
    mem_free(readback_buffer_a);
    mem_free(readback_buffer_b);
    reset_buffer_handles();
}

void fill_image_buffers(void) {
    buffer_fill(image_buffer_a, ERASED_BYTE, HALF_SIZE);
    buffer_fill(image_buffer_b, ERASED_BYTE, HALF_SIZE);
}

void fill_buffers(void) {
    fill_image_buffers();
    buffer_fill(readback_buffer_a, ERASED_BYTE, HALF_SIZE);
    buffer_fill(readback_buffer_b, ERASED_BYTE, HALF_SIZE);
}

bool readback_matches_image(void) {
    return buffers_equal(image_buffer_a, readback_buffer_a, HALF_SIZE) &&
           buffers_equal(image_buffer_b, readback_buffer_b, HALF_SIZE);
}

uint8_t current_block_number(void) {
    return static_cast<uint8_t>(block_index);
}

void reset_blocks_state(void) {
    reset_buffer_handles();
    block_index = 0;
    retry_count = 0;
}
