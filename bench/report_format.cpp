/*
 * Turns numbers and goal results into the text shown in the report.
 */
#include "bench/report_format.h"

#include <cstdio>

namespace bench {

std::string grouped(uint64_t value) {
    std::string digits = std::to_string(value);
    // Works from the right so that earlier insertions do not shift later positions: 1048576
    // becomes 1048,576, then 1,048,576.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(size_t(i), ",");
    }
    return digits;
}

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

std::string verdict(bool met) {
    return met ? "met" : "**not met**";
}

} // namespace bench
