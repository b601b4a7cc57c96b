#include "controller/handshake.h"
#include "driver/image_file.h"
#include "driver/messages.h"
#include "driver/outcome.h"
#include "driver/output_file.h"
#include "driver/progress_screen.h"
#include "platform/platform.h"

namespace {

unsigned int block_number(int16_t block) {
    return static_cast<unsigned int>(static_cast<uint16_t>(block));
}

} // namespace

void print_failure(Outcome end, int16_t block) {
    park_cursor();
    switch (end) {
    case BLOCK_FAILED:
        stdout_print(BLOCK_VERIFY_FAILED, block_number(block));
        break;
    case EC_SILENT:
        stdout_print(EC_DOES_NOT_RESPOND);
        break;
    case READ_ERROR:
        stdout_print(FILE_READ_ERROR, image_file_name());
        break;
    case TOO_MANY_BLOCKS:
        stdout_print(FILE_TOO_LARGE, image_file_name());
        break;
    case OVERWRITTEN:
        stdout_print(BLOCK_OVERWRITTEN, block_number(block));
        break;
    case NOT_ERASED:
        stdout_print(BLOCK_NOT_ERASED, block_number(block));
        break;
    case NOT_SAME_TWICE:
        stdout_print(BLOCK_NOT_SAME_TWICE, block_number(block));
        break;
    case WRITE_ERROR:
        stdout_print(FILE_WRITE_ERROR, output_file_name());
        break;
    case DONE:
        break;
    }
}
