#include "driver/flash_copy.h"

#include "controller/ec_flash.h"
#include "controller/ec_flash_requests.h"
#include "controller/handshake.h"
#include "driver/output_file.h"
#include "driver/progress_screen.h"
#include "driver/run_record.h"

namespace {

struct BlockCopy {
    Buffer half_a;
    Buffer half_b;
};

bool copies_equal(const BlockCopy &first, const BlockCopy &second) {
    return buffers_equal(first.half_a, second.half_a, HALF_SIZE) &&
           buffers_equal(first.half_b, second.half_b, HALF_SIZE);
}

// One read is no proof: a byte that came wrong once would end up in the file as if it were the
// flash's. Each read goes into the copy that the read before it did not use.
Outcome read_until_two_agree(const BlockBuffers &buffers, int16_t block, BlockCopy *agreed) {
    const BlockCopy copies[2] = {{buffers.readback_a, buffers.readback_b},
                                 {buffers.image_a, buffers.image_b}};
    for (uint16_t reads = 0; reads < MAX_BLOCK_ATTEMPTS; ++reads) {
        const BlockCopy &latest = copies[reads % 2];
        if (!ec_flash_read_block(request_block(block), latest.half_a, latest.half_b)) {
            return EC_SILENT;
        }
        if (reads > 0 && copies_equal(latest, copies[(reads + 1) % 2])) {
            *agreed = latest;
            return DONE;
        }
    }
    return NOT_SAME_TWICE;
}

} // namespace

Outcome copy_flash_to_file(RunState &run, uint16_t count) {
    record_copy_begins(run.record);
    for (int16_t block = 0; block < static_cast<int16_t>(count); ++block) {
        run.block = block;
        BlockCopy agreed = {};
        Outcome read = read_until_two_agree(run.buffers, block, &agreed);
        if (read != DONE) {
            return read;
        }
        if (!output_file_write_block(run.output, agreed.half_a, agreed.half_b)) {
            return WRITE_ERROR;
        }
        // The bytes that went into the file, hashed from the reads that agreed on them.
        record_copy_block(run.record, agreed.half_a, agreed.half_b);
        record_block(run.record, block, RECORD_READ, 0);
        mark_read(block);
        park_cursor();
    }
    return DONE;
}
