/*
 * Parses the typed number in wrapping 32-bit arithmetic, then narrows it to the two valid options.
 */
#include "driver/option_text.h"

namespace {

bool is_white_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

int16_t option_text_value(const char *text) {
    while (is_white_space(*text)) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    uint32_t value = 0;
    while (is_digit(*text)) {
        value = value * 10u + static_cast<uint32_t>(*text - '0');
        ++text;
    }
    if (negative) {
        value = 0u - value;
    }
    // Digits above the low 16 bits vanish: "65537" is 0x10001 and gives 1, so it selects option 1
    // as "1" does.
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

int16_t interface_option_from_text(const char *text) {
    int16_t option = option_text_value(text);
    return option == 1 || option == 2 ? option : 0;
}
