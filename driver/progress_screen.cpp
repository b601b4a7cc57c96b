#include "driver/progress_screen.h"

#include "platform/platform.h"

namespace {

const char MARK[] = "*";

// Blocks past the right edge share the last column, so nothing is written off the screen and
// the rows never scroll.
uint8_t mark_column(int16_t block) {
    uint8_t last_column = console_columns();
    int column = MARK_COLUMN_BASE + block;
    return column > last_column ? last_column : static_cast<uint8_t>(column);
}

void put_mark(int16_t block, uint8_t row) {
    console_goto(mark_column(block), row);
    console_write(MARK);
}

} // namespace

void draw_labels(void) {
    console_goto(LABEL_COLUMN, ERASE_ROW);
    console_write("Erase   :\n");
    console_goto(LABEL_COLUMN, PROGRAM_ROW);
    console_write("Program :\n");
    console_goto(LABEL_COLUMN, VERIFY_ROW);
    console_write("Verify  :\n");
}

void mark_erase(int16_t block) {
    put_mark(block, ERASE_ROW);
}

void mark_program(int16_t block) {
    put_mark(block, PROGRAM_ROW);
}

void mark_verified(int16_t block) {
    put_mark(block, VERIFY_ROW);
}

void mark_verify_failed(int16_t block, uint16_t failed_attempts) {
    console_goto(mark_column(block), VERIFY_ROW);
    console_write("%c", FAILED_GLYPH_BASE + failed_attempts);
}

void park_cursor(void) {
    console_goto(LABEL_COLUMN, MESSAGE_ROW);
}
