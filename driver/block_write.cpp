#include "driver/block_write.h"

#include "controller/ec_flash.h"
#include "controller/handshake.h"
#include "driver/progress_screen.h"

namespace {

// One attempt: program, read back, compare. False also when the EC stopped answering: then
// nothing was compared, since the read-back is not the EC's.
bool program_and_verify(const BlockBuffers &buffers, int16_t block, uint16_t failed_attempts) {
    if (!ec_flash_program_block(request_block(block), buffers.image_a, buffers.image_b) ||
        !ec_flash_read_block(request_block(block), buffers.readback_a, buffers.readback_b)) {
        return false;
    }
    if (readback_matches_image(buffers)) {
        mark_verified(block);
        return true;
    }
    mark_verify_failed(block, failed_attempts);
    return false;
}

// Attempts until the block verifies, at most MAX_BLOCK_ATTEMPTS; each retry is erased first.
Outcome write_block_with_data(const BlockBuffers &buffers, int16_t block,
                              uint16_t *failed_attempts) {
    *failed_attempts = 0;
    for (;;) {
        bool verified = program_and_verify(buffers, block, *failed_attempts);
        if (ec_not_responding()) {
            return EC_SILENT;
        }
        if (verified) {
            return DONE;
        }
        ++*failed_attempts;
        if (*failed_attempts == MAX_BLOCK_ATTEMPTS) {
            return BLOCK_FAILED;
        }
        if (!ec_flash_erase_block(request_block(block))) {
            return EC_SILENT;
        }
    }
}

} // namespace

Outcome write_block(const BlockBuffers &buffers, int16_t block, uint16_t *failed_attempts) {
    *failed_attempts = 0;
    mark_erase(block);
    if (!ec_flash_erase_block(request_block(block))) {
        return EC_SILENT;
    }
    mark_program(block);
    if (!block_has_data(buffers)) {
        mark_verified(block);
        return DONE;
    }
    return write_block_with_data(buffers, block, failed_attempts);
}
