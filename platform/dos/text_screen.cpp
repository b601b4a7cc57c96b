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

// A size outside these is no text mode the tool can draw in (a BIOS before the EGA leaves the
// rows byte 0); each then falls back to its own part of 80 x 25.
const uint8_t FEWEST_COLUMNS = 40;
const uint8_t MOST_COLUMNS = 132;
const uint8_t FALLBACK_COLUMNS = 80;
const uint8_t FEWEST_ROWS = 25;
const uint8_t MOST_ROWS = 60;

uint16_t cell_offset(uint8_t column, uint8_t row) {
    return static_cast<uint16_t>(text_screen.page_start +
                                 (row * text_screen.columns + column) * CELL_BYTES);
}

uint16_t cell_value(uint8_t code) {
    return static_cast<uint16_t>(text_screen.attribute << 8 | code);
}

uint8_t sensible(unsigned value, uint8_t fewest, uint8_t most, uint8_t fallback) {
    return value >= fewest && value <= most ? static_cast<uint8_t>(value) : fallback;
}

uint8_t rows_from_bios(void) {
    unsigned rows = far_read_byte(BIOS_DATA_SEGMENT, BDA_LAST_ROW) + 1u;
    return sensible(rows, FEWEST_ROWS, MOST_ROWS, FALLBACK_ROWS);
}

} // namespace

void text_screen_start(void) {
    VideoMode mode = bios_get_video_mode();
    text_screen.segment =
        mode.mode == MONOCHROME_TEXT_MODE ? MONOCHROME_VIDEO_SEGMENT : COLOUR_VIDEO_SEGMENT;
    text_screen.page_start = far_read_word(BIOS_DATA_SEGMENT, BDA_PAGE_START);
    text_screen.columns = sensible(mode.columns, FEWEST_COLUMNS, MOST_COLUMNS, FALLBACK_COLUMNS);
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
