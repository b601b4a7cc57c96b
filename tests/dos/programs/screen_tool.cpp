// SCREEN.COM: "SCREEN D FILE" copies the text screen to FILE (a "mode" line, one line per row with
// trailing blanks removed, the cursor and the attributes); "SCREEN F" fills every cell with 'x'
// in a blinking attribute; "SCREEN L50" and "SCREEN L25" switch to 80x50 (then fill) and back.
// References: Ralf Brown's Interrupt List (INT 10h, INT 21h); IBM PC/AT BIOS data area.
#include "platform/dos/bios_video.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/far_memory.h"

#include <stdint.h>

namespace {

const uint8_t DOS_CREATE_FILE = 0x3C;
const uint8_t VIDEO_SET_MODE = 0x00;
const uint8_t VIDEO_CHARACTER_GENERATOR = 0x11;
const uint8_t LOAD_8X8_FONT = 0x12;
const uint8_t COLOUR_TEXT_MODE = 0x03;
const uint8_t FILL_CODE = 'x';
const uint8_t FILL_ATTRIBUTE = 0x9E; // blinking yellow on blue
// Each cell is a character byte followed by its attribute byte.
const uint16_t CELL_BYTES = 2;

// DOS puts the length of the command tail at offset 80h of the program segment prefix and the text
// right behind it.
const uint16_t PSP_TAIL_LENGTH = 0x80;
const uint16_t PSP_TAIL_TEXT = 0x81;
const int STATUS_OK = 0;
const int STATUS_BAD_USE = 1;
const int STATUS_NO_FILE = 2;

struct Screen {
    uint16_t segment;
    // A byte offset into the video segment, added to each cell address so that the page on display
    // is the one read.
    uint16_t page_start;
    uint8_t mode;
    uint8_t columns;
    uint8_t rows;
    uint8_t page;
};

// Room for the longest tail of 127 characters and a closing zero. The words found later point into
// this array, so it has to outlive the function that splits it.
char tail[128];
// Takes the whole dump before it is written. Even 50 rows of 80 columns with their line ends need
// only 4100 bytes, plus the few lines around them.
char dump[8192];
uint16_t dump_used;

Screen current_screen(void) {
    VideoMode mode = bios_get_video_mode();
    uint8_t last_row = far_read_byte(BIOS_DATA_SEGMENT, BDA_LAST_ROW);
    Screen screen;
    screen.segment =
        mode.mode == MONOCHROME_TEXT_MODE ? MONOCHROME_VIDEO_SEGMENT : COLOUR_VIDEO_SEGMENT;
    screen.page_start = far_read_word(BIOS_DATA_SEGMENT, BDA_PAGE_START);
    screen.mode = mode.mode;
    screen.columns = mode.columns;
    // The BIOS keeps the number of the last row, so 24 means 25 rows. A 0 gives no usable count
    // and selects the fallback.
    screen.rows = last_row == 0 ? FALLBACK_ROWS : static_cast<uint8_t>(last_row + 1);
    screen.page = mode.page;
    return screen;
}

// With 80 columns and page start 0, column 2 of row 1 is at (80 + 2) * 2 = 164. Add 1 for the
// attribute.
uint16_t cell_offset(const Screen &screen, uint8_t column, uint8_t row) {
    return static_cast<uint16_t>(screen.page_start + (row * screen.columns + column) * CELL_BYTES);
}

void put(char character) {
    // Once the dump is full, further characters are dropped and nothing is written past its end.
    if (dump_used < sizeof(dump)) {
        dump[dump_used++] = character;
    }
}

void put_text(const char *text) {
    while (*text != '\0') {
        put(*text++);
    }
}

// Digits come out lowest first and are put in reverse: 80 is stored as '0', '8' and printed as
// "80". Five places are enough for a 16-bit value, and the loop runs at least once so that 0
// prints as "0".
void put_decimal(unsigned value) {
    char digits[5];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) {
        put(digits[--count]);
    }
}

void put_hex_byte(uint8_t value) {
    const char *hex = "0123456789ABCDEF";
    put(hex[value >> 4]);
    put(hex[value & 0x0F]);
}

void put_line_end(void) {
    put('\r');
    put('\n');
}

void dump_rows(const Screen &screen) {
    for (uint8_t row = 0; row < screen.rows; ++row) {
        // Becomes one more than the last column that isn't a blank, so blanks inside the text
        // stay, and an empty row gives just a line end.
        uint8_t length = 0;
        for (uint8_t column = 0; column < screen.columns; ++column) {
            if (far_read_byte(screen.segment, cell_offset(screen, column, row)) != ' ') {
                length = static_cast<uint8_t>(column + 1);
            }
        }
        for (uint8_t column = 0; column < length; ++column) {
            put(static_cast<char>(far_read_byte(screen.segment, cell_offset(screen, column, row))));
        }
        put_line_end();
    }
}

// "attribute XX" when every cell has the same one, else "attributes mixed".
void dump_attributes(const Screen &screen) {
    uint8_t first =
        far_read_byte(screen.segment, static_cast<uint16_t>(cell_offset(screen, 0, 0) + 1));
    // The first cell sets the measure, and the search ends at the first cell that differs.
    for (uint8_t row = 0; row < screen.rows; ++row) {
        for (uint8_t column = 0; column < screen.columns; ++column) {
            uint16_t offset = static_cast<uint16_t>(cell_offset(screen, column, row) + 1);
            if (far_read_byte(screen.segment, offset) != first) {
                put_text("attributes mixed");
                put_line_end();
                return;
            }
        }
    }
    put_text("attribute ");
    put_hex_byte(first);
    put_line_end();
}

// Creating empties a file that already exists. The handle is valid only if the result is true,
// since with carry set AX holds an error code.
bool create_file(const char *name, uint16_t *handle) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_CREATE_FILE, 0));
    registers.dx = near_address(name);
    dos_interrupt(&registers);
    *handle = registers.ax;
    return !carry_set(registers);
}

int dump_screen(const char *name) {
    // The screen and cursor are captured completely before the file is created, so whatever DOS
    // might print while opening it can't get into the dump.
    Screen screen = current_screen();
    CursorCell cursor = bios_get_cursor(screen.page);
    put_text("mode ");
    put_hex_byte(screen.mode);
    put(' ');
    put_decimal(screen.columns);
    put('x');
    put_decimal(screen.rows);
    put_line_end();
    dump_rows(screen);
    put_text("cursor ");
    // The BIOS counts columns and rows from 0, the dump from 1.
    put_decimal(cursor.column + 1u);
    put(' ');
    put_decimal(cursor.row + 1u);
    put_line_end();
    dump_attributes(screen);
    uint16_t handle = 0;
    if (!create_file(name, &handle)) {
        return STATUS_NO_FILE;
    }
    dos_write(handle, dump, dump_used);
    dos_close(handle);
    return STATUS_OK;
}

void fill_screen(void) {
    Screen screen = current_screen();
    for (uint8_t row = 0; row < screen.rows; ++row) {
        for (uint8_t column = 0; column < screen.columns; ++column) {
            far_write_word(screen.segment, cell_offset(screen, column, row),
                           static_cast<uint16_t>(FILL_ATTRIBUTE << 8 | FILL_CODE));
        }
    }
}

// Setting the mode also clears the screen and brings back the standard font, which is how L25
// undoes L50.
void set_colour_text_mode(void) {
    InterruptRegisters registers = interrupt_registers(high_low(VIDEO_SET_MODE, COLOUR_TEXT_MODE));
    video_interrupt(&registers);
}

// Characters 8 lines high fit 50 rows into 400 scan lines. The BIOS records the new row count, and
// current_screen reads it from there.
void load_8x8_font(void) {
    InterruptRegisters registers =
        interrupt_registers(high_low(VIDEO_CHARACTER_GENERATOR, LOAD_8X8_FONT));
    video_interrupt(&registers);
}

// Splits the command tail in place; returns the number of words.
int split_tail(uint16_t psp_segment, char **words, int max_words) {
    uint8_t length = far_read_byte(psp_segment, PSP_TAIL_LENGTH);
    uint8_t i = 0;
    // Stops one short of the array size, so there is always a place for the closing zero.
    for (; i < length && i < sizeof(tail) - 1; ++i) {
        tail[i] = static_cast<char>(far_read_byte(psp_segment, PSP_TAIL_TEXT + i));
        if (tail[i] == '\r') {
            break;
        }
    }
    tail[i] = '\0';
    int count = 0;
    for (char *p = tail; *p != '\0';) {
        if (*p == ' ') {
            *p++ = '\0';
        } else if (count < max_words) {
            words[count++] = p;
            while (*p != '\0' && *p != ' ') {
                ++p;
            }
        } else {
            break;
        }
    }
    return count;
}

bool same(const char *a, const char *b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// In a COM program the code segment is also that of the program segment prefix, so the command
// tail can be read through it.
uint16_t own_segment(void) {
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

} // namespace

extern "C" int screen_tool(void) {
    char *words[2] = {nullptr, nullptr};
    int count = split_tail(own_segment(), words, 2);
    if (count == 2 && same(words[0], "D")) {
        return dump_screen(words[1]);
    }
    if (count != 1) {
        return STATUS_BAD_USE;
    }
    if (same(words[0], "F")) {
        fill_screen();
    } else if (same(words[0], "L50")) {
        // The mode comes first because setting it would undo the font, and the fill comes last
        // because it needs the new row count.
        set_colour_text_mode();
        load_8x8_font();
        fill_screen();
    } else if (same(words[0], "L25")) {
        set_colour_text_mode();
    } else {
        return STATUS_BAD_USE;
    }
    return STATUS_OK;
}
