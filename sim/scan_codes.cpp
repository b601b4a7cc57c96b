/*
 * Converts between characters and keyboard bytes through one table of keys. parse_flash_keys walks
 * the text and sends each key to type_control, type_escape or type_character, which append its
 * press and release bytes to a local list. The caller receives that list only if the whole text is
 * accepted. scan_code_character searches the same table the other way, from code to character.
 */
#include "sim/scan_codes.h"

namespace sim {

namespace {

struct KeyCap {
    uint8_t make_code;
    char plain;
    char shifted;
};

// Enter and the space bar carry the same character twice; type_character compares the plain one
// first, so neither is sent with Shift.
const KeyCap KEY_CAPS[] = {
    {0x02, '1', '!'},  {0x03, '2', '@'}, {0x04, '3', '#'},  {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'},  {0x08, '7', '&'}, {0x09, '8', '*'},  {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'},  {0x0D, '=', '+'}, {0x10, 'q', 'Q'},  {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'},  {0x14, 't', 'T'}, {0x15, 'y', 'Y'},  {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'},  {0x19, 'p', 'P'}, {0x1A, '[', '{'},  {0x1B, ']', '}'}, {0x1C, '\r', '\r'},
    {0x1E, 'a', 'A'},  {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'},
    {0x23, 'h', 'H'},  {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'},
    {0x28, '\'', '"'}, {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'},
    {0x2E, 'c', 'C'},  {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'},
    {0x33, ',', '<'},  {0x34, '.', '>'}, {0x35, '/', '?'},  {0x39, ' ', ' '},
};

constexpr char CONTROL_PREFIX = '^';
constexpr char ESCAPE_PREFIX = '\\';
constexpr char CTRL_C_NAME = 'C';
constexpr char CTRL_BREAK_NAME = 'B';
constexpr char CTRL_ALT_DEL_NAME = 'D';
constexpr char ENTER_NAME = 'r';
constexpr char FIRST_PRINTABLE = ' ';
constexpr char LAST_PRINTABLE = '~';

uint8_t released(uint8_t make_code) {
    return uint8_t(make_code | SCAN_BREAK);
}

void press(std::vector<uint8_t> &codes, uint8_t make_code) {
    codes.push_back(make_code);
    codes.push_back(released(make_code));
}

// Modifiers held down in order, the key pressed and let go, the modifiers let go last first.
void press_with(std::vector<uint8_t> &codes, const std::vector<uint8_t> &held,
                const std::vector<uint8_t> &key) {
    codes.insert(codes.end(), held.begin(), held.end());
    // key brings its own release codes; only the held modifiers get theirs added here.
    codes.insert(codes.end(), key.begin(), key.end());
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        codes.push_back(released(*it));
    }
}

bool type_character(char character, std::vector<uint8_t> &codes) {
    for (const KeyCap &cap : KEY_CAPS) {
        if (cap.plain == character) {
            press(codes, cap.make_code);
            return true;
        }
        if (cap.shifted == character) {
            // 'A' becomes 2A 1E 9E AA: Shift down, the key down and up, Shift up.
            press_with(codes, {SCAN_LEFT_SHIFT}, {cap.make_code, released(cap.make_code)});
            return true;
        }
    }
    return false;
}

// The Pause key's Break: the extended Scroll Lock code, pressed and let go.
const std::vector<uint8_t> BREAK_KEY = {SCAN_EXTENDED, SCAN_SCROLL_LOCK, SCAN_EXTENDED,
                                        released(SCAN_SCROLL_LOCK)};

bool type_control(char name, std::vector<uint8_t> &codes) {
    switch (name) {
    case CTRL_C_NAME:
        press_with(codes, {SCAN_CTRL}, {SCAN_C, released(SCAN_C)});
        return true;
    case CTRL_BREAK_NAME:
        // The extended prefix goes before the release code as well as the press, giving 1D E0 46
        // E0 C6 9D.
        press_with(codes, {SCAN_CTRL}, BREAK_KEY);
        return true;
    case CTRL_ALT_DEL_NAME:
        // Gives 1D 38 53 D3 B8 9D, with Alt let go before Ctrl.
        press_with(codes, {SCAN_CTRL, SCAN_ALT}, {SCAN_DELETE, released(SCAN_DELETE)});
        return true;
    case CONTROL_PREFIX:
        // The caret is itself a shifted key, so "^^" sends 2A 07 87 AA.
        return type_character(CONTROL_PREFIX, codes);
    default:
        return false;
    }
}

bool type_escape(char name, std::vector<uint8_t> &codes) {
    if (name == ENTER_NAME) {
        press(codes, SCAN_ENTER);
        return true;
    }
    return name == ESCAPE_PREFIX && type_character(ESCAPE_PREFIX, codes);
}

} // namespace

// On false scan_codes keeps its old content. An empty text is accepted and gives an empty list.
bool parse_flash_keys(const std::string &text, std::vector<uint8_t> &scan_codes) {
    std::vector<uint8_t> codes;
    size_t keys = 0;
    // keys counts rounds, not characters: a prefix takes its name with the extra ++i below, so
    // "a^C" is three characters but two keys.
    for (size_t i = 0; i < text.size(); ++i, ++keys) {
        const char character = text[i];
        bool typed = false;
        if (character == CONTROL_PREFIX || character == ESCAPE_PREFIX) {
            // A prefix at the very end has no name after it and is refused.
            if (i + 1 == text.size()) {
                return false;
            }
            const char name = text[++i];
            typed =
                character == CONTROL_PREFIX ? type_control(name, codes) : type_escape(name, codes);
        } else {
            // The range test keeps out a raw carriage return, which the table would otherwise
            // accept as Enter, so Enter has to be spelled with the escape.
            typed = character >= FIRST_PRINTABLE && character <= LAST_PRINTABLE &&
                    type_character(character, codes);
        }
        if (!typed) {
            return false;
        }
    }
    // Tested after the loop, so exactly 16 keys pass and 17 are refused whatever they are.
    if (keys > MAX_FLASH_KEYS) {
        return false;
    }
    scan_codes = codes;
    return true;
}

// Expects a press code: the table's codes are all below 0x80, so a release code such as 9E finds
// nothing. character is left unchanged on false.
bool scan_code_character(uint8_t make_code, bool shift, char &character) {
    for (const KeyCap &cap : KEY_CAPS) {
        if (cap.make_code == make_code) {
            character = shift ? cap.shifted : cap.plain;
            return true;
        }
    }
    return false;
}

} // namespace sim
