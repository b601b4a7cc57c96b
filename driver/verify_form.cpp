#include "driver/verify_form.h"

#include "controller/ec_flash.h"
#include "controller/handshake.h"
#include "driver/blocks.h"
#include "driver/ec_session.h"
#include "driver/image_file.h"
#include "driver/messages.h"
#include "driver/morvi_main.h"
#include "driver/outcome.h"
#include "driver/progress_screen.h"

namespace {

const int16_t NO_BLOCK = -1;

uint32_t image_bytes;

// Every block is compared and marked, so the row shows all that differ; the first is named.
Outcome compare_blocks(int16_t *first_differing) {
    for (block_index = 0;; ++block_index) {
        bool more = false;
        Outcome read = read_image_block(&more);
        if (read != DONE || !more) {
            return read;
        }
        ec_flash_read_block(current_block_number(), readback_buffer_a, readback_buffer_b);
        if (ec_not_responding()) {
            return EC_SILENT;
        }
        if (readback_matches_image()) {
            mark_verified(block_index);
        } else {
            mark_differs(block_index);
            if (*first_differing == NO_BLOCK) {
                *first_differing = block_index;
            }
        }
        park_cursor();
    }
}

int verify_body(void) {
    int16_t first_differing = NO_BLOCK;
    Outcome end = ec_not_responding() ? EC_SILENT : compare_blocks(&first_differing);
    if (end != DONE) {
        print_failure(end, block_index);
        return EXIT_FLASH_FAILED;
    }
    if (first_differing != NO_BLOCK) {
        park_cursor();
        stdout_print(BLOCK_DIFFERS, static_cast<unsigned int>(first_differing));
        return EXIT_VERIFY_DIFFERS;
    }
    stdout_print(VERIFY_OK);
    // As a flash would leave them unwritten, the stop rule leaves them uncompared.
    uint32_t uncompared = bytes_past_blocks(image_bytes, block_index);
    if (uncompared > 0) {
        stdout_print(BYTES_NOT_COMPARED, static_cast<unsigned long>(uncompared));
    }
    return EXIT_DONE;
}

} // namespace

int run_verify(Stream image, const char *image_name, uint32_t image_size) {
    image_file_take(image, image_name);
    image_bytes = image_size;
    return run_in_ec_session(FormFrame{draw_verify_label, true, verify_body});
}

void reset_verify_form_state(void) {
    image_bytes = 0;
}
