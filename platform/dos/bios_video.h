// The video BIOS services MORVI.EXE uses.
// References: Ralf Brown's Interrupt List, INT 10h; IBM PC/AT Technical Reference (video memory).
#ifndef MORVI_PLATFORM_DOS_BIOS_VIDEO_H
#define MORVI_PLATFORM_DOS_BIOS_VIDEO_H

#include "platform/dos/bios_data_area.h"
#include "platform/dos/interrupt_call.h"

#include <stdint.h>

const uint8_t VIDEO_SET_CURSOR = 0x02;
const uint8_t VIDEO_GET_CURSOR = 0x03;
const uint8_t VIDEO_TELETYPE = 0x0E;
const uint8_t VIDEO_GET_MODE = 0x0F;

const uint8_t FALLBACK_ROWS = 25;

const uint8_t MONOCHROME_TEXT_MODE = 0x07;
const uint16_t MONOCHROME_VIDEO_SEGMENT = 0xB000;
const uint16_t COLOUR_VIDEO_SEGMENT = 0xB800;

struct VideoMode {
    uint8_t mode;
    uint8_t columns;
    uint8_t page;
};

// 0-based, as the BIOS counts.
struct CursorCell {
    uint8_t column;
    uint8_t row;
};

VideoMode bios_get_video_mode(void);
CursorCell bios_get_cursor(uint8_t page);
void bios_set_cursor(uint8_t page, CursorCell cell);
// Teletype output of code 7 sounds the bell without writing a cell or moving the cursor.
void bios_bell(uint8_t page);

#endif
