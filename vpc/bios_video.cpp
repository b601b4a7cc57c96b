/*
 * Answers INT 10h from the simulated text screen and keeps the BIOS data area in guest memory in
 * step with it. install() has to run first, because get_mode() reads back the mode byte written
 * there. interrupt() picks a handler by AH; the handler takes its arguments from guest registers,
 * works on the screen and puts results back in registers, after which the screen's cursor is
 * copied to the data area. The screen counts rows and columns from 1, registers and data area from
 * 0, so values shift by one at each crossing.
 */
#include "vpc/bios_video.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace vpc {

namespace {

// BIOS data area offsets (from 0040:0000).
constexpr uint32_t BDA_VIDEO_MODE = 0x49;
constexpr uint32_t BDA_COLUMNS = 0x4A;
constexpr uint32_t BDA_PAGE_SIZE = 0x4C;
constexpr uint32_t BDA_PAGE_OFFSET = 0x4E;
constexpr uint32_t BDA_CURSOR = 0x50; // eight pages of (column, row), 0-based
constexpr uint32_t BDA_CURSOR_SHAPE = 0x60;
constexpr uint32_t BDA_ACTIVE_PAGE = 0x62;
constexpr uint32_t BDA_CRTC_BASE = 0x63;
constexpr uint32_t BDA_ROWS_MINUS_ONE = 0x84;
constexpr uint32_t BDA_CHARACTER_HEIGHT = 0x85;

constexpr uint8_t MODE_COLOUR_40 = 0x01;
constexpr uint8_t MODE_COLOUR_80 = 0x03;
constexpr uint16_t CRTC_COLOUR = 0x3D4;
constexpr uint16_t CURSOR_SHAPE = 0x0607;
constexpr uint32_t PAGE_GRAIN = 0x800;
constexpr uint32_t SCAN_LINES = 400;

// INT 10h functions (AH).
constexpr uint8_t VIDEO_SET_CURSOR = 0x02;
constexpr uint8_t VIDEO_GET_CURSOR = 0x03;
constexpr uint8_t VIDEO_SCROLL_UP = 0x06;
constexpr uint8_t VIDEO_READ_CELL = 0x08;
constexpr uint8_t VIDEO_WRITE_CELLS = 0x09;
constexpr uint8_t VIDEO_TELETYPE = 0x0E;
constexpr uint8_t VIDEO_GET_MODE = 0x0F;

std::string hex2(uint8_t value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

} // namespace

BiosVideo::BiosVideo(Guest &guest, sim::TextScreen &screen, AccessMap &access)
    : guest_(guest), screen_(screen), access_(access) {}

void BiosVideo::install() {
    const int columns = screen_.columns();
    const int rows = screen_.rows();
    const uint32_t bytes = uint32_t(columns * rows * sim::BYTES_PER_CELL);
    // Any width other than 40 is reported as the 80-column mode.
    guest_.write_byte(bda(BDA_VIDEO_MODE), columns == 40 ? MODE_COLOUR_40 : MODE_COLOUR_80);
    guest_.write_word(bda(BDA_COLUMNS), uint16_t(columns));
    // Rounds the page up to a multiple of 2 KiB. With two bytes a cell, 80 x 25 gives 4000, and
    // (4000 + 2047) / 2048 * 2048 = 4096; 40 x 25 gives 2000, which becomes 2048.
    guest_.write_word(bda(BDA_PAGE_SIZE),
                      uint16_t((bytes + PAGE_GRAIN - 1) / PAGE_GRAIN * PAGE_GRAIN));
    guest_.write_word(bda(BDA_PAGE_OFFSET), 0);
    guest_.write_word(bda(BDA_CURSOR_SHAPE), CURSOR_SHAPE);
    guest_.write_byte(bda(BDA_ACTIVE_PAGE), 0);
    guest_.write_word(bda(BDA_CRTC_BASE), CRTC_COLOUR);
    guest_.write_byte(bda(BDA_ROWS_MINUS_ONE), uint8_t(rows - 1));
    // 25 rows give 400 / 25 = 16 lines a character, 50 rows give 8. The field is a word, so this
    // also fills offset 86h.
    guest_.write_word(bda(BDA_CHARACTER_HEIGHT), uint16_t(SCAN_LINES / uint32_t(rows)));
    sync_cursor();
    access_.set(BDA_BASE, BDA_SIZE, ACCESS_READ);
    // The range opened is the cells themselves, not the rounded page size stored above.
    access_.set(VIDEO_BASE, bytes, ACCESS_DATA);
}

// Writes page 0's entry alone, column first and then row; the home position (1, 1) is stored as 0,
// 0.
void BiosVideo::sync_cursor() {
    guest_.write_byte(bda(BDA_CURSOR), uint8_t(screen_.cursor_column() - 1));
    guest_.write_byte(bda(BDA_CURSOR + 1), uint8_t(screen_.cursor_row() - 1));
}

void BiosVideo::interrupt() {
    const uint8_t function = guest_.reg8(UC_X86_REG_AH);
    switch (function) {
    case VIDEO_GET_MODE:
        get_mode();
        break;
    case VIDEO_SET_CURSOR:
        set_cursor();
        break;
    case VIDEO_GET_CURSOR:
        get_cursor();
        break;
    case VIDEO_SCROLL_UP:
        scroll_window_up();
        break;
    case VIDEO_READ_CELL:
        read_cell();
        break;
    case VIDEO_WRITE_CELLS:
        write_cells();
        break;
    case VIDEO_TELETYPE:
        teletype();
        break;
    default:
        // Leaves without the cursor copy below, as no handler has touched the screen.
        guest_.fault("INT 10h AH=" + hex2(function) + "h is not modelled (called at " +
                     guest_.where() + ")");
        return;
    }
    sync_cursor();
}

// For handlers that take a page in BH. On false the guest has already been faulted, so the caller
// must return without touching registers or screen. scroll_window_up() cannot use it, since its BH
// holds an attribute.
bool BiosVideo::page_zero() {
    const uint8_t page = guest_.reg8(UC_X86_REG_BH);
    if (page != 0) {
        guest_.fault("INT 10h with video page " + hex2(page) + "h: only page 0 is modelled");
        return false;
    }
    return true;
}

// AL comes from the data area, AH from the screen's width, and BH is 0 because that is the one
// active page.
void BiosVideo::get_mode() {
    guest_.set_reg8(UC_X86_REG_AL, guest_.read_byte(bda(BDA_VIDEO_MODE)));
    guest_.set_reg8(UC_X86_REG_AH, uint8_t(screen_.columns()));
    guest_.set_reg8(UC_X86_REG_BH, 0);
}

void BiosVideo::set_cursor() {
    if (!page_zero()) {
        return;
    }
    // The BIOS takes any position; one off the screen would be the program's fault here.
    const int column = guest_.reg8(UC_X86_REG_DL) + 1;
    // The sum is an int, so DH = FFh becomes row 256 and is not wrapped round to 0.
    const int row = guest_.reg8(UC_X86_REG_DH) + 1;
    if (!screen_.set_cursor(column, row)) {
        guest_.fault("INT 10h AH=02h moves the cursor off the screen (column " +
                     std::to_string(column) + ", row " + std::to_string(row) + ")");
    }
}

void BiosVideo::get_cursor() {
    if (!page_zero()) {
        return;
    }
    guest_.set_reg8(UC_X86_REG_DL, uint8_t(screen_.cursor_column() - 1));
    guest_.set_reg8(UC_X86_REG_DH, uint8_t(screen_.cursor_row() - 1));
    // The shape is a constant because no handler here changes it.
    guest_.set_reg(UC_X86_REG_CX, CURSOR_SHAPE);
}

// Moves the window's rows up by AL and fills the rows left free with blanks in attribute BH. With
// rows 1 to 25 and AL = 1, row 1 takes row 2, and so on until row 25 is blanked. The cursor does
// not move.
void BiosVideo::scroll_window_up() {
    const int lines = guest_.reg8(UC_X86_REG_AL);
    const uint8_t blank = guest_.reg8(UC_X86_REG_BH);
    const int top = guest_.reg8(UC_X86_REG_CH) + 1;
    const int left = guest_.reg8(UC_X86_REG_CL) + 1;
    // Corners beyond the screen are cut to its edge, so a program may pass FFh for "to the end".
    // The top and left need no such cut: if they lie past the edge, the loops below have nothing
    // to do.
    const int bottom = std::min<int>(guest_.reg8(UC_X86_REG_DH) + 1, screen_.rows());
    const int right = std::min<int>(guest_.reg8(UC_X86_REG_DL) + 1, screen_.columns());
    const int height = bottom - top + 1;
    // AL = 0 or a count of at least the height clears the window: with shift equal to height,
    // every source row falls below the bottom.
    const int shift = lines == 0 || lines >= height ? height : lines;
    // Rows go from top to bottom because each is copied from a lower one; the other direction
    // would overwrite source rows before they were read.
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            const int from = row + shift;
            if (from <= bottom) {
                screen_.put_cell(column, row, screen_.character_at(column, from),
                                 screen_.attribute_at(column, from));
            } else {
                screen_.put_cell(column, row, sim::CODE_BLANK, blank);
            }
        }
    }
}

// Reads at the screen's own cursor, which stays where it is.
void BiosVideo::read_cell() {
    if (!page_zero()) {
        return;
    }
    const int column = screen_.cursor_column();
    const int row = screen_.cursor_row();
    guest_.set_reg8(UC_X86_REG_AL, screen_.character_at(column, row));
    guest_.set_reg8(UC_X86_REG_AH, screen_.attribute_at(column, row));
}

// The cursor stays; the cells run on along the row and wrap, as the BIOS writes them.
void BiosVideo::write_cells() {
    if (!page_zero()) {
        return;
    }
    const uint8_t character = guest_.reg8(UC_X86_REG_AL);
    const uint8_t attribute = guest_.reg8(UC_X86_REG_BL);
    int column = screen_.cursor_column();
    int row = screen_.cursor_row();
    // CX = 0 writes nothing. A count running past the last row stops there and does not scroll the
    // screen.
    for (uint16_t n = guest_.reg(UC_X86_REG_CX); n > 0 && row <= screen_.rows(); --n) {
        screen_.put_cell(column, row, character, attribute);
        // On an 80-column screen, three cells from column 79 of row 5 land in columns 79 and 80
        // and then in column 1 of row 6.
        if (++column > screen_.columns()) {
            column = 1;
            ++row;
        }
    }
}

// The screen decides what the code does and where its cursor ends up; interrupt() then publishes
// that position in the data area.
void BiosVideo::teletype() {
    screen_.terminal_put(guest_.reg8(UC_X86_REG_AL));
}

} // namespace vpc
