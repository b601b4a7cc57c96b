// The console rules, for the consoles that draw text themselves: the DOS backend's and the
// simulated screen, which morvi-sim's console and its terminal of standard output both write
// through (MORVI.EFI's console leaves this to the firmware's SimpleTextOutput). Codes 7, 8, 10
// and 13 sound the bell or move the cursor, any other code is written at the cursor, which then
// moves right; past the last column it wraps to the next row, and past the last row the screen
// scrolls up one row.
// References: IBM PC BIOS, INT 10h teletype output.
#ifndef MORVI_PLATFORM_CONSOLE_RULES_H
#define MORVI_PLATFORM_CONSOLE_RULES_H

#include <stdint.h>

const uint8_t CODE_BELL = 7;
const uint8_t CODE_BACKSPACE = 8; // one column left, none past the first
const uint8_t CODE_LINE_FEED = 10;
const uint8_t CODE_CARRIAGE_RETURN = 13;

// Cells count from 0, as the BIOS does.
struct ConsoleCursor {
    uint8_t column;
    uint8_t row;
};

// What the caller does for the character, in this order: sound the bell; write the code into
// the cell the cursor stood on; scroll the screen up one row, blanking the last.
struct ConsoleStep {
    bool bell;
    bool write;
    bool scroll;
};

// Moves the cursor by one character on a screen of columns x rows.
ConsoleStep console_step(uint8_t code, ConsoleCursor *cursor, uint8_t columns, uint8_t rows);

#endif
