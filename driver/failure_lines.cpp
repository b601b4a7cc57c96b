#include "driver/failure_lines.h"

#include "driver/messages.h"
#include "driver/network_run.h"
#include "driver/progress_screen.h"
#include "driver/run_lines.h"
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
        run_line(BLOCK_VERIFY_FAILED, block);
        break;
    case EC_SILENT:
        run_line(EC_DOES_NOT_RESPOND);
        break;
    case READ_ERROR:
        run_line(FILE_READ_ERROR, run.image.name);
        break;
    case TOO_MANY_BLOCKS:
        run_line(FILE_TOO_LARGE, run.image.name);
        break;
    case OVERWRITTEN:
        run_line(BLOCK_OVERWRITTEN, block);
        break;
    case NOT_ERASED:
        run_line(BLOCK_NOT_ERASED, block);
        break;
    case NOT_SAME_TWICE:
        run_line(BLOCK_NOT_SAME_TWICE, block);
        break;
    case WRITE_ERROR:
        if (!transfer_failure_told(run.output.name)) {
            run_line(FILE_WRITE_ERROR, run.output.name);
        }
        break;
    case IMAGE_CHANGED:
        run_line(IMAGE_CHANGED_LINE, run.image.name);
        break;
    case DONE:
        break;
    }
}
