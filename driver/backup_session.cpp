#include "driver/backup_session.h"

#include "controller/handshake.h"
#include "driver/blocks.h"
#include "driver/ec_session.h"
#include "driver/flash_copy.h"
#include "driver/morvi_main.h"
#include "driver/output_file.h"

namespace {

uint16_t blocks_to_back_up;

int backup_body(void) {
    Outcome end = ec_not_responding() ? EC_SILENT : back_up_blocks(blocks_to_back_up);
    if (end != DONE) {
        print_failure(end, block_index);
        return EXIT_FLASH_FAILED;
    }
    return EXIT_DONE;
}

} // namespace

Outcome back_up_blocks(uint16_t count) {
    Outcome end = copy_flash_to_file(count);
    if (end == DONE && !output_file_complete()) {
        return WRITE_ERROR;
    }
    return end;
}

int run_backup_session(uint16_t count, void (*draw_rows)(void)) {
    blocks_to_back_up = count;
    int status = run_in_ec_session(FormFrame{draw_rows, true, backup_body});
    // A whole backup is kept even when the session then failed to end well.
    if (output_file_waiting() && !output_file_finish()) {
        print_failure(WRITE_ERROR, block_index);
        return status == EXIT_DONE ? EXIT_NOTHING_SENT : status;
    }
    return status;
}
