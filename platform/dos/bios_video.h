// The video BIOS services and BIOS data area fields MORVI.EXE reads.
// References: Ralf Brown's Interrupt List, INT 10h; IBM PC/AT Technical Reference, BIOS data area.
#ifndef MORVI_PLATFORM_DOS_BIOS_VIDEO_H
#define MORVI_PLATFORM_DOS_BIOS_VIDEO_H

#include "platform/dos/interrupt_call.h"

#include <stdint.h>

const uint8_t VIDEO_SET_CURSOR = 0x02;
const uint8_t VIDEO_GET_CURSOR = 0x03;
const uint8_t VIDEO_TELETYPE = 0x0E;
const uint8_t VIDEO_GET_MODE = 0x0F;

const uint16_t BIOS_DATA_SEGMENT = 0x0040;
const uint16_t BDA_PAGE_START = 0x004E; // word: offset of the active page in video memory
const uint16_t BDA_LAST_ROW = 0x0084;   // byte: rows - 1 (EGA and later; 0 before)
const uint8_t FALLBACK_ROWS = 25;

const uint8_t MONOCHROME_TEXT_MODE = 0x07;
const uint16_t MONOCHROME_VIDEO_SEGMENT = 0xB000;
const uint16_t COLOUR_VIDEO_SEGMENT = 0xB800;

const uint8_t BELL = 0x07;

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
