#include "driver/read_form.h"

#include "controller/handshake.h"
#include "driver/blocks.h"
#include "driver/ec_session.h"
#include "driver/flash_copy.h"
#include "driver/messages.h"
#include "driver/morvi_main.h"
#include "driver/outcome.h"
#include "driver/output_file.h"
#include "driver/progress_screen.h"

namespace {

uint16_t blocks_to_read;

int read_body(void) {
    Outcome end = ec_not_responding() ? EC_SILENT : copy_flash_to_file(blocks_to_read);
    if (end == DONE && !output_file_complete()) {
        end = WRITE_ERROR;
    }
    if (end != DONE) {
        print_failure(end, block_index);
        return EXIT_FLASH_FAILED;
    }
    if (!output_file_waiting()) {
        stdout_print(READ_OK);
    }
    return EXIT_DONE;
}

} // namespace

// "read ok" only once the copy is on the disk: where it waits for the keyboard to work again,
// after the session.
int run_read(uint32_t size) {
    blocks_to_read = static_cast<uint16_t>(size / BLOCK_SIZE);
    int status = run_in_ec_session(FormFrame{draw_read_label, true, read_body});
    if (!output_file_waiting()) {
        return status;
    }
    if (!output_file_finish()) {
        print_failure(WRITE_ERROR, block_index);
        return EXIT_FLASH_FAILED;
    }
    if (status == EXIT_DONE) {
        stdout_print(READ_OK);
    }
    return status;
}
