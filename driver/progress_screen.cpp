#include "driver/progress_screen.h"

#include "platform/platform.h"

namespace {

const char MARK[] = "*";
const char UNTOUCHED_MARK[] = "-";
const char DIFFERS_MARK[] = "X";

// Blocks past the right edge share the last column, so nothing is written off the screen and
// the rows never scroll.
uint8_t mark_column(int16_t block) {
    uint8_t last_column = console_columns();
    int column = MARK_COLUMN_BASE + block;
    return column > last_column ? last_column : static_cast<uint8_t>(column);
}

void put_mark(int16_t block, uint8_t row, const char *mark = MARK) {
    console_goto(mark_column(block), row);
    console_write(mark);
}

} // namespace

void draw_labels(void) {
    console_goto(LABEL_COLUMN, ERASE_ROW);
    console_write("Erase   :\n");
    console_goto(LABEL_COLUMN, PROGRAM_ROW);
    console_write("Program :\n");
    draw_verify_label();
}

// A start-up line that wrapped onto row 9 (a narrow screen, a long image name) would show
// through the Read row's marks.
void draw_read_label(void) {
    console_goto(LABEL_COLUMN, READ_ROW);
    for (uint16_t column = LABEL_COLUMN; column <= console_columns(); ++column) {
        console_write(" ");
    }
    console_goto(LABEL_COLUMN, READ_ROW);
    console_write("Read    :\n");
}

void draw_verify_label(void) {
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

void mark_read(int16_t block) {
    put_mark(block, READ_ROW);
}

void mark_untouched(int16_t block) {
    put_mark(block, ERASE_ROW, UNTOUCHED_MARK);
    put_mark(block, PROGRAM_ROW, UNTOUCHED_MARK);
    put_mark(block, VERIFY_ROW);
}

void mark_differs(int16_t block) {
    put_mark(block, VERIFY_ROW, DIFFERS_MARK);
}

void park_cursor(void) {
    console_goto(LABEL_COLUMN, MESSAGE_ROW);
}
