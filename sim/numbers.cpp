/*
 * Turns text into an unsigned number within given bounds, one digit at a time, and writes the
 * result only once the whole text has passed.
 */
#include "sim/numbers.h"

namespace sim {

namespace {

int digit_value(char character) {
    if (character >= '0' && character <= '9') {
        return character - '0';
    }
    if (character >= 'a' && character <= 'f') {
        return character - 'a' + 10;
    }
    if (character >= 'A' && character <= 'F') {
        return character - 'A' + 10;
    }
    return -1;
}

} // namespace

bool parse_number(const std::string &text, uint64_t minimum, uint64_t maximum, uint64_t &value) {
    size_t start = 0;
    uint64_t base = 10;
    // A bare "0x" is too short for this test, stays decimal and fails at its 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        start = 2;
        base = 16;
    }
    if (start == text.size()) {
        return false;
    }
    uint64_t result = 0;
    for (size_t i = start; i < text.size(); ++i) {
        const int digit = digit_value(text[i]);
        // A digit above maximum is refused here, since the subtraction below would wrap around.
        if (digit < 0 || static_cast<uint64_t>(digit) >= base ||
            static_cast<uint64_t>(digit) > maximum) {
            return false;
        }
        // Tested before multiplying, so result cannot overflow. With maximum 255 in base 10, 25
        // may take a 5 (250 / 10 is 25) but not a 6 (249 / 10 is 24).
        if (result > (maximum - static_cast<uint64_t>(digit)) / base) {
            return false;
        }
        result = result * base + static_cast<uint64_t>(digit);
    }
    if (result < minimum) {
        return false;
    }
    value = result;
    return true;
}

} // namespace sim
