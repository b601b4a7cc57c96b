// The last look of a flash and of a restore: after the last block, every block the run erased is
// read once more and compared with what it must hold now. A flash smaller than the image wraps
// its addresses, so a later block can land on an earlier one after that one verified; and an EC
// may acknowledge an erase that it did not do, which a blank block's own steps never read back.
#ifndef MORVI_DRIVER_FINAL_PASS_H
#define MORVI_DRIVER_FINAL_PASS_H

#include "driver/outcome.h"
#include "driver/run_state.h"
#include "platform/platform.h"

// What the blocks must hold: the file the run read them from, read again from its start in order.
struct ExpectedBlocks {
    Stream stream;
    // The next block of the stream into the image buffers, 0xFF where the file ends; false on a
    // read error.
    bool (*next_block)(const BlockBuffers &buffers, Stream stream);
    // Under /C a block found equal was not erased, but a later block may have wrapped onto it.
    bool untouched_too;
    // The image's sums from its first read, which each block read again must match; null for a
    // backup.
    const ImageSums *sums;
};

// The blocks the run changed, with untouched_too every block up to the last of them, each read
// until one read equals it, at most MAX_BLOCK_ATTEMPTS reads. DONE when every one did; else
// READ_ERROR (also when the file cannot go back to its start), EC_SILENT, NOT_ERASED (a blank block
// the run erased) or OVERWRITTEN, with run.block the block. Nothing is marked on the screen; the
// read-back buffers take the reads.
Outcome final_pass(RunState &run, const ExpectedBlocks &expected);

#endif
