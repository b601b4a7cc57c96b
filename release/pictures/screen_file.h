// The final text screen as morvi-sim writes it with --screen: one line per row of UTF-8 CP437
// glyphs with trailing blanks removed, then "cursor COLUMN ROW" (1-based).
#ifndef MORVI_RELEASE_PICTURES_SCREEN_FILE_H
#define MORVI_RELEASE_PICTURES_SCREEN_FILE_H

#include <string>
#include <vector>

// A blank cell holds BLANK_GLYPH.
extern const char BLANK_GLYPH[];

struct TextScreen {
    int columns = 0;
    std::vector<std::vector<std::string>> rows; // each row: columns cells, one glyph each
    int cursor_column = 0;
    int cursor_row = 0;
};

// False, with *problem saying why, when text is not such a screen or a row is wider than columns.
bool parse_screen_file(const std::string &text, int columns, TextScreen *screen,
                       std::string *problem);

#endif
