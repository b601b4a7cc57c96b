/*
 * Turns the text of a saved screen into a TextScreen: rows of UTF-8 glyphs, then a last line with
 * the cursor's position. The cursor line is taken off the end first, and each line left becomes
 * one row of exactly the given number of columns. The first error stops the work with a message in
 * problem, and the screen may then be partly filled, so it is usable only when the result is true.
 */
#include "release/pictures/screen_file.h"

#include <sstream>

const char BLANK_GLYPH[] = " ";

namespace {

const char CURSOR_WORD[] = "cursor";

// Bytes in the UTF-8 sequence that starts with lead, or 0 when lead cannot start one.
size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

bool split_glyphs(const std::string &line, std::vector<std::string> *glyphs) {
    size_t at = 0;
    while (at < line.size()) {
        size_t length = utf8_length(static_cast<unsigned char>(line[at]));
        // A sequence cut off by the end of the line is refused here, before its missing bytes are
        // read.
        if (length == 0 || at + length > line.size()) {
            return false;
        }
        for (size_t i = 1; i < length; ++i) {
            if (!is_continuation(static_cast<unsigned char>(line[at + i]))) {
                return false;
            }
        }
        // One code point fills one cell: the bytes C3 A9 become a single glyph.
        glyphs->push_back(line.substr(at, length));
        at += length;
    }
    return true;
}

std::vector<std::string> split_lines(const std::string &text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    // A newline at the end of the text adds no empty line, so the cursor line stays last; blank
    // lines between rows are kept.
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

bool parse_cursor(const std::string &line, TextScreen *screen) {
    std::istringstream in(line);
    std::string word;
    std::string rest;
    in >> word >> screen->cursor_column >> screen->cursor_row;
    // Reading a further word has to fail: "cursor 5 3" gives column 5 and row 3, "cursor 5 3 x" is
    // refused.
    return word == CURSOR_WORD && !in.fail() && !(in >> rest);
}

bool parse_row(const std::string &line, int number, TextScreen *screen, std::string *problem) {
    std::vector<std::string> cells;
    if (!split_glyphs(line, &cells)) {
        *problem = "row " + std::to_string(number) + " is not UTF-8";
        return false;
    }
    if (cells.size() > static_cast<size_t>(screen->columns)) {
        *problem = "row " + std::to_string(number) + " is wider than " +
                   std::to_string(screen->columns) + " columns";
        return false;
    }
    // Only ever pads, as wider rows were refused above: "AB" at 80 columns gains 78 blanks.
    cells.resize(screen->columns, BLANK_GLYPH);
    screen->rows.push_back(cells);
    return true;
}

} // namespace

bool parse_screen_file(const std::string &text, int columns, TextScreen *screen,
                       std::string *problem) {
    *screen = TextScreen();
    screen->columns = columns;
    std::vector<std::string> lines = split_lines(text);
    if (lines.empty() || !parse_cursor(lines.back(), screen)) {
        *problem = "the last line is not \"cursor COLUMN ROW\"";
        return false;
    }
    lines.pop_back();
    if (lines.empty()) {
        *problem = "no rows before the cursor line";
        return false;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!parse_row(lines[i], static_cast<int>(i) + 1, screen, problem)) {
            return false;
        }
    }
    return true;
}
