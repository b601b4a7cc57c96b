/*
 * Turns one character code into a cursor move and the steps left for the caller, drawing nothing
 * itself; line feeds and wraps past the last column share one rule for scrolling.
 */
#include "platform/console_rules.h"

namespace {

// True when the cursor was on the last row: it stays there and the screen scrolls.
bool next_row(ConsoleCursor *cursor, uint8_t rows) {
    if (cursor->row + 1 < rows) {
        ++cursor->row;
        return false;
    }
    cursor->row = static_cast<uint8_t>(rows - 1);
    return true;
}

} // namespace

ConsoleStep console_step(uint8_t code, ConsoleCursor *cursor, uint8_t columns, uint8_t rows) {
    ConsoleStep step = {false, false, false};
    switch (code) {
    case CODE_BELL:
        step.bell = true;
        return step;
    case CODE_BACKSPACE:
        if (cursor->column > 0) {
            --cursor->column;
        }
        return step;
    case CODE_LINE_FEED:
        step.scroll = next_row(cursor, rows);
        return step;
    case CODE_CARRIAGE_RETURN:
        cursor->column = 0;
        return step;
    default:
        break;
    }
    step.write = true;
    // The cursor moves on before the caller writes, so the caller needs its earlier position. With
    // 80 columns, a character at column 79 wraps to 0.
    if (++cursor->column >= columns) {
        cursor->column = 0;
        step.scroll = next_row(cursor, rows);
    }
    return step;
}
