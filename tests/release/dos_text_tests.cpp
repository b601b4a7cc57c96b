/*
 * Feeds short texts to dos_text_problems and compares the whole list of problems, wording and
 * order included, then checks the splitting of dos_text_lines once. The texts sit in a table, and
 * a parameterized test runs once for each entry. An entry's name serves both as the test's name
 * and as its printed form.
 */
#include "dos_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TextCase {
    const char *name;
    std::string bytes;
    std::vector<std::string> problems;
};

// Must stand before CASES, which is built from it: objects of one file are initialized in the
// order of their definitions.
const std::string LINE_OF_79(79, 'x');

const TextCase CASES[] = {
    {"crlf_lines_pass", "one\r\n\r\ntwo\r\n", {}},
    {"79_characters_pass", LINE_OF_79 + "\r\n", {}},
    {"80_characters_fail", LINE_OF_79 + "x\r\n", {"line 1: 80 characters"}},
    {"lf_alone_fails", "one\r\ntwo\n", {"line 2: ends with LF alone"}},
    {"last_line_without_end_fails", "one\r\ntwo", {"line 2: has no line end"}},
    {"tab_fails", "a\tb\r\n", {"line 1: byte 9 in column 2 is not printable ASCII"}},
    {"utf8_fails", "caf\xC3\xA9\r\n", {"line 1: byte 195 in column 4 is not printable ASCII"}},
    {"cr_inside_a_line_fails", "a\rb\r\n", {"line 1: byte 13 in column 2 is not printable ASCII"}},
    {"end_of_file_mark_fails",
     "a\r\n\x1A",
     {"line 2: has no line end", "line 2: byte 26 in column 1 is not printable ASCII"}},
    {"empty_file_fails", "", {"the file is empty"}},
};

// GoogleTest finds this by argument type and prints the name in place of the raw bytes of the
// case.
void PrintTo(const TextCase &c, std::ostream *out) {
    *out << c.name;
}

class DosTextRules : public testing::TestWithParam<TextCase> {};

TEST_P(DosTextRules, ReportsEachBrokenRule) {
    EXPECT_EQ(dos_text_problems(GetParam().bytes), GetParam().problems);
}

// The names become part of the test names, so they keep to letters, digits and underscores and
// must differ from each other.
INSTANTIATE_TEST_SUITE_P(Texts, DosTextRules, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<TextCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(DosTextLines, SplitsAtCrLfAndDropsIt) {
    EXPECT_EQ(dos_text_lines("a\r\n\r\nb c\r\n"), (std::vector<std::string>{"a", "", "b c"}));
}

} // namespace
