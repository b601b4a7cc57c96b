// Where the BIOS keeps its variables: the BIOS data area at 0040:0000.
// References: IBM PC/AT Technical Reference (BIOS data area).
#ifndef MORVI_VPC_BIOS_DATA_AREA_H
#define MORVI_VPC_BIOS_DATA_AREA_H

#include <cstdint>

namespace vpc {

constexpr uint32_t BDA_BASE = 0x400;
constexpr uint32_t BDA_SIZE = 0x100;

// The keyboard fields, offsets from 0040:0000; the head and tail are offsets from there too.
constexpr uint32_t BDA_KEYBOARD_HEAD = 0x1A;
constexpr uint32_t BDA_KEYBOARD_TAIL = 0x1C;
constexpr uint16_t BDA_KEYBOARD_BUFFER = 0x1E;
constexpr uint16_t BDA_KEYBOARD_BUFFER_END = 0x3E;
constexpr uint32_t BDA_TIMER_TICKS = 0x6C;   // dword: ticks since midnight
constexpr uint32_t BDA_MIDNIGHT_FLAG = 0x70; // non-zero once the count wrapped at midnight
constexpr uint32_t BDA_BREAK_FLAG = 0x71;    // bit 7: Ctrl-Break was pressed
constexpr uint8_t BDA_BREAK_SEEN = 0x80;
constexpr uint32_t BDA_KEYBOARD_START = 0x80;
constexpr uint32_t BDA_KEYBOARD_END = 0x82;

// The linear address of a field given by its offset from 0040:0000.
constexpr uint32_t bda(uint32_t offset) {
    return BDA_BASE + offset;
}

} // namespace vpc

#endif
