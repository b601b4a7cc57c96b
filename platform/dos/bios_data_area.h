// The fields of the BIOS data area (segment 40h) that MORVI.EXE and its DOS tests use; offsets
// from the segment's start.
// References: IBM PC/AT Technical Reference, BIOS data area; Ralf Brown's Interrupt List, memory
// map.
#ifndef MORVI_PLATFORM_DOS_BIOS_DATA_AREA_H
#define MORVI_PLATFORM_DOS_BIOS_DATA_AREA_H

#include <stdint.h>

const uint16_t BIOS_DATA_SEGMENT = 0x0040;

const uint16_t BDA_KEYBOARD_HEAD = 0x001A; // word: next key to read, an offset in this segment
const uint16_t BDA_KEYBOARD_TAIL = 0x001C; // word: where the next key typed goes; head = tail: none
const uint16_t BDA_COLUMNS = 0x004A;       // word: columns of the text mode
const uint16_t BDA_PAGE_START = 0x004E;    // word: offset of the active page in video memory
const uint16_t BDA_TIMER_TICKS = 0x006C;   // dword: 18.2 per second, counted by the BIOS's IRQ 0
const uint16_t BDA_BREAK_FLAG = 0x0071;    // byte: bit 7 set once Ctrl-Break was pressed
const uint8_t BDA_BREAK_SEEN = 0x80;
const uint16_t BDA_KEYBOARD_START = 0x0080; // word: first byte of the keyboard buffer
const uint16_t BDA_KEYBOARD_END = 0x0082;   // word: just past its last byte
const uint16_t BDA_LAST_ROW = 0x0084;       // byte: rows - 1 (EGA and later; 0 before)

#endif
