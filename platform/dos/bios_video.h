// The video BIOS services and BIOS data area fields MORVI.EXE reads.
// References: Ralf Brown's Interrupt List, INT 10h; IBM PC/AT Technical Reference, BIOS data area.
#ifndef MORVI_PLATFORM_DOS_BIOS_VIDEO_H
#define MORVI_PLATFORM_DOS_BIOS_VIDEO_H

#include <stdint.h>

const uint8_t VIDEO_INTERRUPT = 0x10;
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

struct VideoRegisters {
    uint16_t ax;
    uint16_t bx;
    uint16_t cx;
    uint16_t dx;
};

// Some video BIOSes lose BP, SI or DI, so the call keeps them itself.
inline void bios_video_call(VideoRegisters *registers) {
    asm volatile("pushl %%ebp\n\t"
                 "pushl %%esi\n\t"
                 "pushl %%edi\n\t"
                 "int %[video]\n\t"
                 "popl %%edi\n\t"
                 "popl %%esi\n\t"
                 "popl %%ebp"
                 : "+a"(registers->ax), "+b"(registers->bx), "+c"(registers->cx),
                   "+d"(registers->dx)
                 : [video] "i"(VIDEO_INTERRUPT)
                 : "cc", "memory");
}

inline uint16_t high_low(uint8_t high, uint8_t low) {
    return static_cast<uint16_t>(high << 8 | low);
}

inline VideoMode bios_get_video_mode(void) {
    VideoRegisters registers = {high_low(VIDEO_GET_MODE, 0), 0, 0, 0};
    bios_video_call(&registers);
    return VideoMode{static_cast<uint8_t>(registers.ax), static_cast<uint8_t>(registers.ax >> 8),
                     static_cast<uint8_t>(registers.bx >> 8)};
}

inline CursorCell bios_get_cursor(uint8_t page) {
    VideoRegisters registers = {high_low(VIDEO_GET_CURSOR, 0), high_low(page, 0), 0, 0};
    bios_video_call(&registers);
    return CursorCell{static_cast<uint8_t>(registers.dx), static_cast<uint8_t>(registers.dx >> 8)};
}

inline void bios_set_cursor(uint8_t page, CursorCell cell) {
    VideoRegisters registers = {high_low(VIDEO_SET_CURSOR, 0), high_low(page, 0), 0,
                                high_low(cell.row, cell.column)};
    bios_video_call(&registers);
}

// Teletype output of code 7 sounds the bell without writing a cell or moving the cursor.
inline void bios_bell(uint8_t page) {
    VideoRegisters registers = {high_low(VIDEO_TELETYPE, BELL), high_low(page, 0), 0, 0};
    bios_video_call(&registers);
}

#endif
