#include "driver/verify_form.h"

#include "controller/ec_flash.h"
#include "controller/handshake.h"
#include "driver/ec_session.h"
#include "driver/failure_lines.h"
#include "driver/image_file.h"
#include "driver/messages.h"
#include "driver/outcome.h"
#include "driver/progress_screen.h"
#include "driver/run_lines.h"
#include "driver/run_record.h"

namespace {

// The first block found to differ, or NO_BLOCK.
struct FirstDiffering {
    int16_t block;
};

// Every block is compared and marked, so the row shows all that differ; the first is named.
Outcome compare_block(RunState &run, void *context) {
    FirstDiffering &first = *static_cast<FirstDiffering *>(context);
    const BlockBuffers &buffers = run.buffers;
    if (!ec_flash_read_block(request_block(run.block), buffers.readback_a, buffers.readback_b)) {
        return EC_SILENT;
    }
    if (readback_matches_image(buffers)) {
        mark_verified(run.block);
        record_block(run.record, run.block, RECORD_EQUAL, 0);
    } else {
        mark_differs(run.block);
        record_block(run.record, run.block, RECORD_DIFFERS, 0);
        if (first.block == NO_BLOCK) {
            first.block = run.block;
        }
    }
    park_cursor();
    return DONE;
}

int verify_body(RunState &run) {
    FirstDiffering first = {NO_BLOCK};
    Outcome end = for_each_image_block(run, compare_block, &first);
    if (end != DONE) {
        record_failure(run, end);
        print_failure(run, end);
        // A verify erases nothing: a changed image leaves the flash as it was.
        return end == IMAGE_CHANGED ? EXIT_NOTHING_SENT : EXIT_FLASH_FAILED;
    }
    if (first.block != NO_BLOCK) {
        park_cursor();
        run_line(BLOCK_DIFFERS, static_cast<unsigned int>(first.block));
        return EXIT_VERIFY_DIFFERS;
    }
    run_line(VERIFY_OK);
    // As a flash would leave them unwritten, the stop rule leaves them uncompared.
    uint32_t uncompared = bytes_past_blocks(run.image.size, run.blocks_taken);
    if (uncompared > 0) {
        run_note(BYTES_NOT_COMPARED, static_cast<unsigned long>(uncompared));
    }
    return EXIT_DONE;
}

} // namespace

int run_verify(RunState &run) {
    return run_in_ec_session(run, FormFrame{draw_verify_label, true, verify_body});
}
