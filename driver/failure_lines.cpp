/*
 * Maps each Outcome to its message and fills in the block or file name from the run, after moving
 * the cursor clear of the progress rows.
 */
#include "driver/failure_lines.h"

#include "driver/messages.h"
#include "driver/progress_screen.h"
#include "platform/platform.h"

namespace {

// Going through uint16_t keeps a negative block from being sign-extended: -1 becomes 65535,
// whatever the width of int.
unsigned int block_number(int16_t block) {
    return static_cast<unsigned int>(static_cast<uint16_t>(block));
}

} // namespace

void print_failure(const RunState &run, Outcome end) {
    const unsigned int block = block_number(run.block);
    park_cursor();
    switch (end) {
    case BLOCK_FAILED:
        stdout_print(BLOCK_VERIFY_FAILED, block);
        break;
    case EC_SILENT:
        stdout_print(EC_DOES_NOT_RESPOND);
        break;
    case READ_ERROR:
        stdout_print(FILE_READ_ERROR, run.image.name);
        break;
    case TOO_MANY_BLOCKS:
        stdout_print(FILE_TOO_LARGE, run.image.name);
        break;
    case OVERWRITTEN:
        stdout_print(BLOCK_OVERWRITTEN, block);
        break;
    case NOT_ERASED:
        stdout_print(BLOCK_NOT_ERASED, block);
        break;
    case NOT_SAME_TWICE:
        stdout_print(BLOCK_NOT_SAME_TWICE, block);
        break;
    case WRITE_ERROR:
        stdout_print(FILE_WRITE_ERROR, run.output.name);
        break;
    // Prints nothing, though the cursor has been parked by then.
    case DONE:
        break;
    }
}
