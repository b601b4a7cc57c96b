#include "driver/final_pass.h"

#include "controller/ec_flash.h"
#include "controller/handshake.h"
#include "driver/blocks.h"
#include "driver/flash_sequence.h"
#include "driver/restore.h"

namespace {

// A read that comes back wrong once is read again, as a block's own verify would be.
Outcome read_until_equal(int16_t block, bool erased) {
    for (uint16_t reads = 0; reads < MAX_BLOCK_ATTEMPTS; ++reads) {
        ec_flash_read_block(static_cast<uint8_t>(block), readback_buffer_a, readback_buffer_b);
        if (ec_not_responding()) {
            return EC_SILENT;
        }
        if (readback_matches_image()) {
            return DONE;
        }
    }
    return erased && !block_has_data() ? NOT_ERASED : OVERWRITTEN;
}

// Every block is read from the file, so the reads stay in order; only the ones to look at are
// read from the EC.
Outcome check_next_block(const ExpectedBlocks &expected, int16_t block) {
    if (!expected.next_block()) {
        return READ_ERROR;
    }
    bool erased = block_changed(block);
    if (!erased && !expected.untouched_too) {
        return DONE;
    }
    return read_until_equal(block, erased);
}

} // namespace

Outcome final_pass(const ExpectedBlocks &expected) {
    int16_t last = last_changed_block();
    if (last < 0) {
        return DONE; // nothing was erased, so nothing can have moved
    }
    if (!expected.from_start()) {
        return READ_ERROR;
    }
    for (int16_t block = 0; block <= last; ++block) {
        Outcome seen = check_next_block(expected, block);
        if (seen != DONE) {
            block_index = block;
            return seen;
        }
    }
    return DONE;
}
