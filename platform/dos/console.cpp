// The console operations: cells written straight into video memory, the BIOS cursor as the
// shared cursor that DOS output also moves.
// References: Ralf Brown's Interrupt List, INT 10h; IBM PC/AT Technical Reference (video memory).
#include "platform/console_rules.h"
#include "platform/dos/bios_video.h"
#include "platform/dos/text_screen.h"
#include "platform/format.h"
#include "platform/platform.h"

#include <stdarg.h>

namespace {

void place_character(char character, void *context) {
    CursorCell *cursor = static_cast<CursorCell *>(context);
    uint8_t code = static_cast<uint8_t>(character);
    ConsoleCursor moved = {cursor->column, cursor->row};
    ConsoleStep step = console_step(code, &moved, text_screen.columns, text_screen.rows);
    if (step.bell) {
        bios_bell(text_screen.page);
    }
    if (step.write) {
        text_screen_put(cursor->column, cursor->row, code);
    }
    if (step.scroll) {
        text_screen_scroll_up();
    }
    *cursor = CursorCell{moved.column, moved.row};
}

} // namespace

void console_clear(void) {
    for (uint8_t row = 0; row < text_screen.rows; ++row) {
        text_screen_clear_row(row);
    }
    bios_set_cursor(text_screen.page, CursorCell{0, 0});
}

void console_goto(uint8_t column, uint8_t row) {
    bios_set_cursor(text_screen.page,
                    CursorCell{static_cast<uint8_t>(column - 1), static_cast<uint8_t>(row - 1)});
}

uint8_t console_columns(void) {
    return text_screen.columns;
}

void console_write(const char *format, ...) {
    CursorCell cursor = bios_get_cursor(text_screen.page);
    va_list arguments;
    va_start(arguments, format);
    format_text(place_character, &cursor, format, arguments);
    va_end(arguments);
    bios_set_cursor(text_screen.page, cursor);
}
