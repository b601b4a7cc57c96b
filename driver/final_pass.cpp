#include "driver/final_pass.h"

#include "controller/ec_flash.h"
#include "controller/handshake.h"

namespace {

// A read that comes back wrong once is read again, as a block's own verify would be.
Outcome read_until_equal(const BlockBuffers &buffers, int16_t block, bool erased) {
    for (uint16_t reads = 0; reads < MAX_BLOCK_ATTEMPTS; ++reads) {
        if (!ec_flash_read_block(request_block(block), buffers.readback_a, buffers.readback_b)) {
            return EC_SILENT;
        }
        if (readback_matches_image(buffers)) {
            return DONE;
        }
    }
    return erased && !block_has_data(buffers) ? NOT_ERASED : OVERWRITTEN;
}

// Every block is read from the file, so the reads stay in order; only the ones to look at are
// read from the EC.
Outcome check_next_block(const RunState &run, const ExpectedBlocks &expected, int16_t block) {
    if (!expected.next_block(run.buffers, expected.stream)) {
        return READ_ERROR;
    }
    if (expected.sums != nullptr && !image_block_as_checked(*expected.sums, run.buffers, block)) {
        return IMAGE_CHANGED;
    }
    bool erased = block_changed(run.changed, block);
    if (!erased && !expected.untouched_too) {
        return DONE;
    }
    return read_until_equal(run.buffers, block, erased);
}

} // namespace

Outcome final_pass(RunState &run, const ExpectedBlocks &expected) {
    int16_t last = last_changed_block(run.changed);
    if (last == NO_BLOCK) {
        return DONE; // nothing was erased, so nothing can have moved
    }
    if (!file_rewind(expected.stream)) {
        return READ_ERROR;
    }
    for (int16_t block = 0; block <= last; ++block) {
        Outcome seen = check_next_block(run, expected, block);
        if (seen != DONE) {
            run.block = block;
            return seen;
        }
    }
    return DONE;
}
