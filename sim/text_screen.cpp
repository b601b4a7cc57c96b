/*
 * Keeps a text screen as character and attribute pairs, row after row, in its own buffer or in one
 * the caller supplies. Output codes go through console_step, which decides whether to write, ring
 * or scroll and where the cursor goes; this code then applies that to the cells. Positions are
 * 1-based here and 0-based in the console rules. Rendering reads the same cells back as text.
 */
#include "sim/text_screen.h"

#include <cstdlib>

#include "sim/cp437.h"

namespace sim {

TextScreen::TextScreen(int columns, int rows, uint8_t initial_attribute, uint8_t *external_cells)
    : columns_(columns), rows_(rows) {
    // A caller's buffer must hold columns x rows x 2 bytes and outlive the screen; its old
    // contents are overwritten by the clear below.
    if (external_cells == nullptr) {
        own_cells_.resize(static_cast<size_t>(columns) * rows * BYTES_PER_CELL);
        external_cells = own_cells_.data();
    }
    cells_ = external_cells;
    clear(initial_attribute);
}

// On 80 columns, column 3 of row 2 gives (1 * 80 + 2) * 2 = 164. A cell off the screen ends the
// program, where set_cursor merely returns false.
size_t TextScreen::cell_index(int column, int row) const {
    if (column < 1 || column > columns_ || row < 1 || row > rows_) {
        std::abort();
    }
    return (static_cast<size_t>(row - 1) * columns_ + (column - 1)) * BYTES_PER_CELL;
}

uint8_t TextScreen::character_at(int column, int row) const {
    return cells_[cell_index(column, row)];
}

uint8_t TextScreen::attribute_at(int column, int row) const {
    return cells_[cell_index(column, row) + 1];
}

void TextScreen::put_cell(int column, int row, uint8_t character, uint8_t attribute) {
    const size_t index = cell_index(column, row);
    cells_[index] = character;
    cells_[index + 1] = attribute;
}

bool TextScreen::set_cursor(int column, int row) {
    if (column < 1 || column > columns_ || row < 1 || row > rows_) {
        return false;
    }
    cursor_column_ = column;
    cursor_row_ = row;
    return true;
}

void TextScreen::clear(uint8_t attribute) {
    for (int row = 1; row <= rows_; ++row) {
        for (int column = 1; column <= columns_; ++column) {
            put_cell(column, row, CODE_BLANK, attribute);
        }
    }
    cursor_column_ = 1;
    cursor_row_ = 1;
}

void TextScreen::scroll_up(uint8_t blank_attribute) {
    const size_t row_bytes = static_cast<size_t>(columns_) * BYTES_PER_CELL;
    // Copying upward from the lowest byte reads each source byte before it is overwritten. With a
    // single row nothing moves and the row is just blanked.
    for (size_t i = 0; i + row_bytes < row_bytes * rows_; ++i) {
        cells_[i] = cells_[i + row_bytes];
    }
    for (int column = 1; column <= columns_; ++column) {
        put_cell(column, rows_, CODE_BLANK, blank_attribute);
    }
}

void TextScreen::put_by_the_rules(uint8_t code, bool keep_attribute, uint8_t attribute) {
    ConsoleCursor cursor = {static_cast<uint8_t>(cursor_column_ - 1),
                            static_cast<uint8_t>(cursor_row_ - 1)};
    // Taken before console_step moves the cursor, since the character belongs in the old position.
    const size_t cell = cell_index(cursor_column_, cursor_row_);
    const ConsoleStep step =
        console_step(code, &cursor, static_cast<uint8_t>(columns_), static_cast<uint8_t>(rows_));
    if (step.bell) {
        ++bell_count_;
    }
    if (step.write) {
        cells_[cell] = code;
        if (!keep_attribute) {
            cells_[cell + 1] = attribute;
        }
    }
    cursor_column_ = cursor.column + 1;
    cursor_row_ = cursor.row + 1;
    // Scrolling follows the write, so a character just put in the last row moves up with it. The
    // cursor is already at its new place, and the attribute under it is read before the rows move.
    if (step.scroll) {
        // The terminal blanks the new row in the attribute found under the cursor.
        scroll_up(keep_attribute ? attribute_at(cursor_column_, rows_) : attribute);
    }
}

void TextScreen::console_put(uint8_t code, uint8_t attribute) {
    put_by_the_rules(code, false, attribute);
}

void TextScreen::terminal_put(uint8_t code) {
    // The 0 is a filler: with keep_attribute set, the attribute argument is not used.
    put_by_the_rules(code, true, 0);
}

std::string TextScreen::render_row(int row) const {
    int last = columns_;
    // A wholly blank row brings last down to 0 and yields an empty string.
    while (last >= 1 && cp437_is_blank(character_at(last, row))) {
        --last;
    }
    std::string line;
    for (int column = 1; column <= last; ++column) {
        line += cp437_glyph(character_at(column, row));
    }
    return line;
}

std::string TextScreen::render() const {
    std::string text;
    for (int row = 1; row <= rows_; ++row) {
        text += render_row(row);
        text += '\n';
    }
    text += "cursor " + std::to_string(cursor_column_) + " " + std::to_string(cursor_row_) + "\n";
    return text;
}

} // namespace sim
