#include "job/size_text.h"

namespace {

const uint32_t SIZE_GRAIN = 65536;
const uint32_t SIZE_LARGEST = 16u * 1048576u;
const uint32_t KIBI = 1024;
const uint32_t MEBI = 1048576;
const uint32_t DECIMAL_BASE = 10;

char upper_case(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool size_text_value(const char *text, uint32_t *bytes) {
    if (!is_digit(*text)) {
        return false;
    }
    uint32_t number = 0;
    for (; is_digit(*text); ++text) {
        number = number * DECIMAL_BASE + static_cast<uint32_t>(*text - '0');
        if (number > SIZE_LARGEST) {
            return false;
        }
    }
    uint32_t unit = 1;
    if (upper_case(*text) == 'K') {
        unit = KIBI;
        ++text;
    } else if (upper_case(*text) == 'M') {
        unit = MEBI;
        ++text;
    }
    if (*text != '\0' || number > SIZE_LARGEST / unit) {
        return false;
    }
    uint32_t value = number * unit;
    if (value < SIZE_GRAIN || value % SIZE_GRAIN != 0) {
        return false;
    }
    *bytes = value;
    return true;
}
