// References: IBM PC/AT Technical Reference (BIOS data area, video memory layout); Ralf Brown's
// Interrupt List, INT 10h.
#include "platform/dos/text_screen.h"

#include "platform/dos/bios_video.h"
#include "platform/dos/far_memory.h"

TextScreen text_screen;

namespace {

const uint8_t BLANK = ' ';
const uint8_t BLINK_BIT = 0x80;
const uint16_t CELL_BYTES = 2; // character code, then attribute

uint16_t cell_offset(uint8_t column, uint8_t row) {
    return static_cast<uint16_t>(text_screen.page_start +
                                 (row * text_screen.columns + column) * CELL_BYTES);
}

uint16_t cell_value(uint8_t code) {
    return static_cast<uint16_t>(text_screen.attribute << 8 | code);
}

uint8_t rows_from_bios(void) {
    uint8_t last_row = far_read_byte(BIOS_DATA_SEGMENT, BDA_LAST_ROW);
    return last_row == 0 ? FALLBACK_ROWS : static_cast<uint8_t>(last_row + 1);
}

} // namespace

void text_screen_start(void) {
    VideoMode mode = bios_get_video_mode();
    text_screen.segment =
        mode.mode == MONOCHROME_TEXT_MODE ? MONOCHROME_VIDEO_SEGMENT : COLOUR_VIDEO_SEGMENT;
    text_screen.page_start = far_read_word(BIOS_DATA_SEGMENT, BDA_PAGE_START);
    text_screen.columns = mode.columns;
    text_screen.rows = rows_from_bios();
    text_screen.page = mode.page;
    CursorCell cursor = bios_get_cursor(mode.page);
    uint8_t found = far_read_byte(
        text_screen.segment, static_cast<uint16_t>(cell_offset(cursor.column, cursor.row) + 1));
    text_screen.attribute = static_cast<uint8_t>(found & ~BLINK_BIT);
}

void text_screen_put(uint8_t column, uint8_t row, uint8_t code) {
    far_write_word(text_screen.segment, cell_offset(column, row), cell_value(code));
}

void text_screen_clear_row(uint8_t row) {
    for (uint8_t column = 0; column < text_screen.columns; ++column) {
        text_screen_put(column, row, BLANK);
    }
}

void text_screen_scroll_up(void) {
    uint16_t row_bytes = static_cast<uint16_t>(text_screen.columns * CELL_BYTES);
    uint16_t from = cell_offset(0, 1);
    uint16_t end = cell_offset(0, text_screen.rows);
    for (; from < end; from = static_cast<uint16_t>(from + CELL_BYTES)) {
        uint16_t cell = far_read_word(text_screen.segment, from);
        far_write_word(text_screen.segment, static_cast<uint16_t>(from - row_bytes), cell);
    }
    text_screen_clear_row(static_cast<uint8_t>(text_screen.rows - 1));
}
