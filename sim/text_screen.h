// A PC text screen: W x H cells of (character, attribute) laid out as in video memory, and one
// cursor. Cells may live in memory the caller owns (the vpc maps them into the guest).
// References: IBM PC BIOS, INT 10h teletype output (the terminal rules); IBM CGA/VGA text mode
// memory layout.
#ifndef MORVI_SIM_TEXT_SCREEN_H
#define MORVI_SIM_TEXT_SCREEN_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console_rules.h"

namespace sim {

constexpr uint8_t CODE_BLANK = 0x20;
constexpr int BYTES_PER_CELL = 2; // character byte, then attribute byte

class TextScreen {
  public:
    TextScreen(int columns, int rows, uint8_t initial_attribute, uint8_t *external_cells = nullptr);
    TextScreen(const TextScreen &) = delete;
    TextScreen &operator=(const TextScreen &) = delete;
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    uint8_t character_at(int column, int row) const; // 1-based
    uint8_t attribute_at(int column, int row) const;
    int cursor_column() const { return cursor_column_; }
    int cursor_row() const { return cursor_row_; }
    // False (cursor unchanged) for a cell off the screen.
    bool set_cursor(int column, int row);
    uint8_t *cells() { return cells_; }
    const uint8_t *cells() const { return cells_; }
    void put_cell(int column, int row, uint8_t character, uint8_t attribute);
    // The console_write rules for one character (7 bell, 8 back, 10 down, 13 column 1, else write
    // with attribute; wrap and scroll) and the terminal rules of standard output on the console.
    void console_put(uint8_t code, uint8_t attribute);
    void terminal_put(uint8_t code);
    // Every cell blank in that attribute, cursor at column 1, row 1.
    void clear(uint8_t attribute);
    void scroll_up(uint8_t blank_attribute);
    uint32_t bell_count() const { return bell_count_; }
    // The --screen format: H lines of CP437 glyphs in UTF-8, trailing blanks removed, then
    // "cursor COLUMN ROW"; LF line ends.
    std::string render() const;
    std::string render_row(int row) const;

  private:
    size_t cell_index(int column, int row) const;
    // One character by the console rules (platform/console_rules.h); a written cell and the
    // row a scroll blanks take the attribute given, or with keep_attribute the one found there.
    void put_by_the_rules(uint8_t code, bool keep_attribute, uint8_t attribute);

    int columns_;
    int rows_;
    std::vector<uint8_t> own_cells_;
    uint8_t *cells_;
    int cursor_column_ = 1;
    int cursor_row_ = 1;
    uint32_t bell_count_ = 0;
};

} // namespace sim

#endif
