// The bytes a PC/AT keyboard sends through the 8042 (scan code set 1, as the 8042 translates
// them for the host) for the keys of a US layout, and the keys given as text on the command line
// of morvi-sim and vpc.
// References: IBM PC/AT Technical Reference, keyboard (scan codes) and 8042 translation.
#ifndef MORVI_SIM_SCAN_CODES_H
#define MORVI_SIM_SCAN_CODES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

constexpr uint8_t SCAN_BREAK = 0x80;    // set in the code a key sends when it is let go
constexpr uint8_t SCAN_EXTENDED = 0xE0; // comes before the codes of the keys the AT added
constexpr uint8_t SCAN_OVERRUN = 0x00;  // the keyboard's buffer was full
constexpr uint8_t SCAN_CTRL = 0x1D;
constexpr uint8_t SCAN_ALT = 0x38;
constexpr uint8_t SCAN_LEFT_SHIFT = 0x2A;
constexpr uint8_t SCAN_RIGHT_SHIFT = 0x36;
constexpr uint8_t SCAN_ENTER = 0x1C;
constexpr uint8_t SCAN_SCROLL_LOCK = 0x46; // with Ctrl: Break (extended: the Pause key's)
constexpr uint8_t SCAN_DELETE = 0x53;      // with Ctrl and Alt: the reset
constexpr uint8_t SCAN_C = 0x2E;

// What --keys-during-flash takes at most: the bytes of 16 keys (six at most for one) come within
// the tool's 100 ms drain at a byte a millisecond, and a keyboard holds about that many anyway.
constexpr size_t MAX_FLASH_KEYS = 16;

// The keys as text: printable ASCII as typed on a US keyboard (capitals and the upper signs with
// Shift), "\r" Enter, "^C" Ctrl-C, "^B" Ctrl-Break, "^D" Ctrl-Alt-Del, "\\" and "^^" for the
// backslash and the caret. Gives every byte the keyboard sends for them, each key pressed and
// let go in turn; false for anything else or more than MAX_FLASH_KEYS keys.
bool parse_flash_keys(const std::string &text, std::vector<uint8_t> &scan_codes);

// The character a key types on a US keyboard, with or without Shift; false for a key that types
// none here (Shift, Ctrl, Alt, the extended keys).
bool scan_code_character(uint8_t make_code, bool shift, char &character);

} // namespace sim

#endif
