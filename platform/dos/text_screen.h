// The text mode found at start: where its cells are, its size, the page and the attribute that
// the console writes with.
#ifndef MORVI_PLATFORM_DOS_TEXT_SCREEN_H
#define MORVI_PLATFORM_DOS_TEXT_SCREEN_H

#include <stdint.h>

struct TextScreen {
    uint16_t segment;
    uint16_t page_start;
    uint8_t columns;
    uint8_t rows;
    uint8_t page;
    uint8_t attribute;
};

extern TextScreen text_screen;

// Reads the mode, size, page and the attribute under the cursor; changes nothing.
void text_screen_start(void);

// Cells count from 0 here, as the BIOS does.
void text_screen_put(uint8_t column, uint8_t row, uint8_t code);
void text_screen_clear_row(uint8_t row);
void text_screen_scroll_up(void);

#endif
