#include "sim/option_values.h"

#include <cctype>

#include "sim/numbers.h"
#include "sim/smbios_model.h"

namespace sim {

namespace {

constexpr uint64_t MAX_BYTE = 0xFF;
constexpr int TENTHS_TO_HUNDREDTHS = 10;

bool is_digit(char character) {
    return character >= '0' && character <= '9';
}

// Meaningful only for a character that is_digit() has accepted; the callers test that first.
int digit(char character) {
    return character - '0';
}

// Splits at the one separator; false when it is missing.
bool split_pair(const std::string &text, char separator, std::string &first, std::string &second) {
    // The first separator counts and later ones stay in second: "A:B:C" gives "A" and "B:C".
    // parse_smbios builds on this, and the number pairs refuse such a rest because it is no
    // number.
    const size_t at = text.find(separator);
    if (at == std::string::npos) {
        return false;
    }
    first = text.substr(0, at);
    second = text.substr(at + 1);
    return true;
}

constexpr char SMBIOS_NONE[] = "none";
constexpr char SMBIOS_SEPARATOR = ':';
constexpr char PRINTABLE_FIRST = ' ';
constexpr char PRINTABLE_LAST = '~';

// An empty field passes, as the loop then has nothing to refuse.
bool smbios_field(const std::string &text) {
    if (text.size() > SMBIOS_STRING_MOST) {
        return false;
    }
    for (char character : text) {
        // Bytes above 0x7F fail whether char is signed (they are negative, below ' ') or unsigned
        // (they are above '~').
        if (character < PRINTABLE_FIRST || character > PRINTABLE_LAST) {
            return false;
        }
    }
    return true;
}

constexpr char UUID_DASH = '-';
constexpr size_t UUID_DIGITS = 32;

// 32 hex digits with any dashes among them, as upper-case digits without the dashes.
bool smbios_uuid(const std::string &text, std::string &digits) {
    std::string kept;
    for (const char character : text) {
        if (character == UUID_DASH) {
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(character))) {
            return false;
        }
        kept += char(std::toupper(static_cast<unsigned char>(character)));
    }
    if (kept.size() != UUID_DIGITS) {
        return false;
    }
    digits = kept;
    return true;
}

} // namespace

bool parse_screen_size(const std::string &text, int &columns, int &rows) {
    std::string columns_text;
    std::string rows_text;
    uint64_t columns_value = 0;
    uint64_t rows_value = 0;
    // The split is at the first 'x', so the columns cannot be given in hex: "0x50x25" splits into
    // "0" and "50x25" and fails. The rows can: "80x0x19" is 80 by 25.
    if (!split_pair(text, 'x', columns_text, rows_text) ||
        !parse_number(columns_text, MIN_SCREEN_COLUMNS, MAX_SCREEN_COLUMNS, columns_value) ||
        !parse_number(rows_text, MIN_SCREEN_ROWS, MAX_SCREEN_ROWS, rows_value)) {
        return false;
    }
    columns = static_cast<int>(columns_value);
    rows = static_cast<int>(rows_value);
    return true;
}

bool parse_pic_masks(const std::string &text, uint8_t &master, uint8_t &slave) {
    std::string master_text;
    std::string slave_text;
    uint64_t master_value = 0;
    uint64_t slave_value = 0;
    if (!split_pair(text, ':', master_text, slave_text) ||
        !parse_number(master_text, 0, MAX_BYTE, master_value) ||
        !parse_number(slave_text, 0, MAX_BYTE, slave_value)) {
        return false;
    }
    master = static_cast<uint8_t>(master_value);
    slave = static_cast<uint8_t>(slave_value);
    return true;
}

namespace {

// The digits of text from start on, count of them, as one number; false for anything else.
bool digits_at(const std::string &text, size_t start, size_t count, int &value) {
    // There is no bounds check here: text must hold start + count characters. After a false, value
    // may hold the digits read so far.
    value = 0;
    for (size_t i = start; i < start + count; ++i) {
        if (!is_digit(text[i])) {
            return false;
        }
        value = value * 10 + digit(text[i]);
    }
    return true;
}

constexpr int FIRST_YEAR = 1980;
constexpr int LAST_YEAR = 2099;
// February has 29 days here; parse_date_time refuses the 29th separately when the year is not a
// leap year.
constexpr int DAYS_IN_MONTH[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool leap_year(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

} // namespace

bool parse_date_time(const std::string &text, ClockDate &date_time) {
    // Each 'd' stands for a digit and the other characters must match exactly. The equal length
    // checked next also makes the fixed offsets given to digits_at valid.
    const std::string shape = "dddd-dd-ddTdd:dd:dd";
    if (text.size() != shape.size()) {
        return false;
    }
    for (size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] != 'd' && text[i] != shape[i]) {
            return false;
        }
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digits_at(text, 0, 4, year) || !digits_at(text, 5, 2, month) ||
        !digits_at(text, 8, 2, day) || !digits_at(text, 11, 2, hour) ||
        !digits_at(text, 14, 2, minute) || !digits_at(text, 17, 2, second)) {
        return false;
    }
    // The month is tested before it serves as an index, so DAYS_IN_MONTH is not read outside its
    // twelve entries.
    if (year < FIRST_YEAR || year > LAST_YEAR || month < 1 || month > 12 || day < 1 ||
        day > DAYS_IN_MONTH[month - 1] || (month == 2 && day == 29 && !leap_year(year)) ||
        hour > 23 || minute > 59 || second > 59) {
        return false;
    }
    date_time = ClockDate{static_cast<uint16_t>(year),  static_cast<uint8_t>(month),
                          static_cast<uint8_t>(day),    static_cast<uint8_t>(hour),
                          static_cast<uint8_t>(minute), static_cast<uint8_t>(second)};
    return true;
}

bool parse_dos_version(const std::string &text, uint8_t &major, uint8_t &minor) {
    const size_t length = text.size();
    // The length comes first in the condition, so that text[0] to text[3] are read only where they
    // exist.
    if (length < 3 || length > 4 || !is_digit(text[0]) || text[1] != '.' || !is_digit(text[2]) ||
        (length == 4 && !is_digit(text[3]))) {
        return false;
    }
    // One digit already keeps it at MAX_DOS_MAJOR or below.
    const int major_value = digit(text[0]);
    if (major_value < MIN_DOS_MAJOR) {
        return false;
    }
    // A single digit counts as tenths: "6.2" gives 20, while "6.22" gives 2 * 10 + 2 = 22.
    const int minor_value = length == 3 ? digit(text[2]) * TENTHS_TO_HUNDREDTHS
                                        : digit(text[2]) * TENTHS_TO_HUNDREDTHS + digit(text[3]);
    major = static_cast<uint8_t>(major_value);
    minor = static_cast<uint8_t>(minor_value);
    return true;
}

bool parse_typeahead(const std::string &text, std::string &keys) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        char key = text[i];
        if (key == TYPEAHEAD_CONTROL_PREFIX) {
            // A prefix at the end of the text has no letter to go with it and is refused.
            if (i + 1 == text.size() || text[i + 1] < FIRST_CONTROL_LETTER ||
                text[i + 1] > LAST_CONTROL_LETTER) {
                return false;
            }
            // Control codes lie as far above 0 as their letters lie above '@': for "^S", 0x53 -
            // 0x40 = 0x13. The ++i consumes the letter.
            key = static_cast<char>(text[++i] - FIRST_CONTROL_LETTER);
        }
        // "^@" adds a NUL byte, so the keys must be handled by the string's size and not as a C
        // string.
        decoded += key;
    }
    // The limit applies to decoded keys, so "^S" counts as one.
    if (decoded.size() > MAX_TYPEAHEAD_KEYS) {
        return false;
    }
    keys = decoded;
    return true;
}

bool parse_keys_pressed(const std::string &text, std::string &keys) {
    constexpr char ESCAPE_PREFIX = '\\';
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        char key = text[i];
        // Tested on the raw text, before decoding: Enter and Esc can come in only through their
        // backslash forms.
        if (key < ' ' || key > '~') {
            return false;
        }
        if (key == ESCAPE_PREFIX) {
            if (i + 1 == text.size()) {
                return false;
            }
            const char named = text[++i];
            if (named == 'r') {
                key = KEY_CODE_ENTER;
            } else if (named == 'e') {
                key = KEY_CODE_ESCAPE;
            } else if (named != ESCAPE_PREFIX) {
                // A doubled backslash gets past this branch with key still holding the one
                // backslash to add.
                return false;
            }
        }
        decoded += key;
    }
    if (decoded.size() > MAX_KEYS_PRESSED) {
        return false;
    }
    keys = decoded;
    return true;
}

bool parse_shared_drives(const std::string &text, std::string &letters) {
    if (text.size() != 2) {
        return false;
    }
    std::string upper;
    for (const char letter : text) {
        // The cast matters because toupper is undefined for a negative char.
        const char up = char(std::toupper(static_cast<unsigned char>(letter)));
        if (up < 'A' || up > 'Z') {
            return false;
        }
        upper += up;
    }
    // Compared after the change to upper case, so "aA" is refused as well.
    if (upper[0] == upper[1]) {
        return false;
    }
    letters = upper;
    return true;
}

bool parse_smbios(const std::string &text, SmbiosStrings &strings) {
    if (text == SMBIOS_NONE) {
        strings = SmbiosStrings{};
        return true;
    }
    std::string manufacturer;
    std::string rest;
    std::string product;
    std::string serial;
    std::string uuid_text;
    std::string uuid;
    if (!split_pair(text, SMBIOS_SEPARATOR, manufacturer, rest) ||
        !split_pair(rest, SMBIOS_SEPARATOR, product, serial) || !smbios_field(manufacturer) ||
        !smbios_field(product)) {
        return false;
    }
    if (split_pair(std::string(serial), SMBIOS_SEPARATOR, serial, uuid_text) &&
        !smbios_uuid(uuid_text, uuid)) {
        return false;
    }
    if (!smbios_field(serial) || serial.find(SMBIOS_SEPARATOR) != std::string::npos) {
        return false;
    }
    strings = SmbiosStrings{true, manufacturer, product, serial, uuid};
    return true;
}

} // namespace sim
