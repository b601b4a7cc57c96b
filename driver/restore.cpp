#include "driver/restore.h"

#include "controller/handshake.h"
#include "driver/block_write.h"
#include "driver/final_pass.h"
#include "driver/progress_screen.h"
#include "driver/run_record.h"
#include "platform/platform.h"

namespace {

// The backup holds whole blocks; anything short of one is no backup to write back.
bool read_backup_block(const BlockBuffers &buffers, Stream backup) {
    fill_buffers(buffers);
    uint16_t items_a = file_read_items(buffers.image_a, IMAGE_ITEM_SIZE, ITEMS_PER_HALF, backup);
    uint16_t items_b = file_read_items(buffers.image_b, IMAGE_ITEM_SIZE, ITEMS_PER_HALF, backup);
    return !file_read_failed(backup) && items_a == ITEMS_PER_HALF && items_b == ITEMS_PER_HALF;
}

// A block that does not verify does not stop the others: each one put back is one less mixed.
bool write_back(RunState &run, Stream backup) {
    bool restored = true;
    int16_t last = last_changed_block(run.changed);
    for (int16_t block = 0; block <= last && !ec_not_responding(); ++block) {
        if (!read_backup_block(run.buffers, backup)) {
            return false;
        }
        if (block_changed(run.changed, block)) {
            uint16_t failed_attempts = 0;
            bool written = write_block(run.buffers, block, &failed_attempts) == DONE;
            record_block(run.record, block, written ? RECORD_RESTORED : RECORD_FAILED, 0);
            restored = written && restored;
            park_cursor();
        }
    }
    return restored && !ec_not_responding();
}

} // namespace

bool restore_changed_blocks(RunState &run) {
    Stream earlier = run.output.earlier;
    Stream backup = earlier != nullptr ? earlier : file_open_read(run.output.name);
    if (backup == nullptr || (earlier != nullptr && !file_rewind(backup))) {
        return false;
    }
    const int16_t failed_block = run.block;
    bool restored = write_back(run, backup);
    // Each block written back holds what its place held before the run, so a later one that
    // wraps onto it puts back the same bytes: the pass looks for an erase that did not take.
    // Blocks left untouched (/C) were not written back and are not read.
    if (restored) {
        restored =
            final_pass(run, ExpectedBlocks{backup, read_backup_block, false, nullptr}) == DONE;
    }
    if (earlier == nullptr) {
        file_close(backup);
    }
    run.block = failed_block;
    return restored && !ec_not_responding();
}
