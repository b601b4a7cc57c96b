// Option values of morvi-sim and vpc that are more than one number. Each parser takes the whole
// text or nothing: on false the outputs are left as they were.
#ifndef MORVI_SIM_OPTION_VALUES_H
#define MORVI_SIM_OPTION_VALUES_H

#include <cstdint>
#include <string>

#include "sim/machine_config.h"

namespace sim {

constexpr int MIN_SCREEN_COLUMNS = 40;
constexpr int MAX_SCREEN_COLUMNS = 132;
constexpr int MIN_SCREEN_ROWS = 25;
constexpr int MAX_SCREEN_ROWS = 60;

constexpr uint8_t MIN_DOS_MAJOR = 2;
constexpr uint8_t MAX_DOS_MAJOR = 9;

// The BIOS keyboard buffer holds 16 words and keeps one free to tell full from empty.
constexpr size_t MAX_TYPEAHEAD_KEYS = 15;
// "^X" types the control code of X, for X from '@' (NUL) to '_' (0x1F).
constexpr char TYPEAHEAD_CONTROL_PREFIX = '^';
constexpr char FIRST_CONTROL_LETTER = '@';
constexpr char LAST_CONTROL_LETTER = '_';

// "COLSxROWS" within the limits above.
bool parse_screen_size(const std::string &text, int &columns, int &rows);

// "M1:M2", two bytes as numbers of the command line (decimal, or hex after 0x).
bool parse_pic_masks(const std::string &text, uint8_t &master, uint8_t &slave);
// "YYYY-MM-DDTHH:MM:SS", a date from 1980 (where DOS's clock starts) to 2099 and a time of day;
// false for anything else.
bool parse_date_time(const std::string &text, ClockDate &date_time);

// "X.Y": X one digit from 2 to 9, Y one or two decimal digits. One digit is tenths, as DOS
// writes its versions: "3.1" is 3.10 (minor 10), "3.0" is 3.00, "6.22" is 6.22.
bool parse_dos_version(const std::string &text, uint8_t &major, uint8_t &minor);

// The keys as characters, "^X" for a control code ("^S" is 0x13, "^@" is 0x00). A '^' not
// followed by '@' to '_' is refused, so a literal '^' cannot be typed ahead.
bool parse_typeahead(const std::string &text, std::string &keys);

// Keys pressed while the tool waits for one (--keys), one per wait: printable ASCII, "\\r" for
// Enter, "\\e" for Esc and "\\\\" for '\\'; anything else after '\\' is refused. At most
// MAX_KEYS_PRESSED keys.
constexpr size_t MAX_KEYS_PRESSED = 16;
constexpr char KEY_CODE_ENTER = '\r';
constexpr char KEY_CODE_ESCAPE = '\x1b';
bool parse_keys_pressed(const std::string &text, std::string &keys);

// "XY": two different drive letters, in either case; letters gives them in upper case.
bool parse_shared_drives(const std::string &text, std::string &letters);

// "none", or "MAKER:MODEL:SERIAL[:UUID]": three fields of printable ASCII without ':', each at
// most SMBIOS_STRING_MOST characters (an empty field is a string the table does not name), and
// a UUID of 32 hex digits with dashes anywhere among them, kept upper case without the dashes.
bool parse_smbios(const std::string &text, SmbiosStrings &strings);

} // namespace sim

#endif
