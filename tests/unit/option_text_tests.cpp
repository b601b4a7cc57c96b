#include "driver/option_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct OptionTextCase {
    const char *text;
    int16_t value;  // the number the text reads as
    int16_t option; // the interface option it selects
};

const OptionTextCase OPTION_TEXT_CASES[] = {
    {"1", 1, 1},
    {"2", 2, 2},
    {"0", 0, 0},
    {"3", 3, 0},
    {"-1", -1, 0},
    {"abc", 0, 0},
    {"", 0, 0},
    {"+2", 2, 2},
    {"2x", 2, 2},
    {"2.5", 2, 2},
    {"  2", 2, 2},
    {"\t\n\v\f\r 1", 1, 1},
    {"65537", 1, 1},
    {"-65534", 2, 2},
    {"--2", 0, 0},
    {"+-1", 0, 0},
    {" - 2", 0, 0},
    {"65536", 0, 0},
    {"32768", -32768, 0},
    // 10^40 mod 2^32 is 0; the low 16 bits of 10^40 + 2 are then 2.
    {"10000000000000000000000000000000000000002", 2, 2},
    {"1234567890123456789012345678901234567890", 0x0AD2, 0}, // 32-bit wrap: 0xCE3F0AD2
};

TEST(OptionText, ReadsDecimalTextAsTheToolDoes) {
    for (const OptionTextCase &c : OPTION_TEXT_CASES) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(option_text_value(c.text), c.value);
        EXPECT_EQ(interface_option_from_text(c.text), c.option);
    }
}

} // namespace
