// The simulated text screen: the console and terminal writing rules, scrolling, sizes, and the
// --screen rendering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/text_screen.h"

namespace {

// Writes to a TextScreen in two ways and reads back cells, cursor, bell count and rendered text.
// console_put brings an attribute with each character, while terminal_put brings none and keeps
// the one already in the cell. Both write at the cursor and move it, so tests place the cursor or
// prepare cells first; columns and rows count from 1. Tests that depend on the screen size share
// one fixture, which runs them for three sizes.
constexpr uint8_t TEXT = 0x1E;
// Differs from TEXT and from the 0x07 most screens here are made with, so an attribute check tells
// which step coloured a cell.
constexpr uint8_t OTHER = 0x4F;

// The cast keeps codes above 127 from turning negative where char is signed. Control codes in the
// text are passed on like letters, so the screen itself decides what they do.
void console_text(sim::TextScreen &screen, const std::string &text, uint8_t attribute = TEXT) {
    for (char c : text) {
        screen.console_put(static_cast<uint8_t>(c), attribute);
    }
}

void terminal_text(sim::TextScreen &screen, const std::string &text) {
    for (char c : text) {
        screen.terminal_put(static_cast<uint8_t>(c));
    }
}

struct Cursor {
    int column;
    int row;
};

// --- console_put: one character at a time from a start cell ---

struct ConsoleCase {
    const char *name;
    // Must lie on the screen, since the test stops if set_cursor refuses it.
    Cursor start;
    std::string text;
    // Where the cursor stands after the whole text, which may be on another row than the start.
    Cursor end;
    std::string row_text; // rendering of the start row afterwards
    uint32_t bells;
};

class SimConsolePut : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(SimConsolePut, MovesTheCursorAndWritesCellsByTheRules) {
    const ConsoleCase &c = GetParam();
    sim::TextScreen screen(80, 25, 0x07);
    ASSERT_TRUE(screen.set_cursor(c.start.column, c.start.row));
    console_text(screen, c.text);
    EXPECT_EQ(screen.cursor_column(), c.end.column);
    EXPECT_EQ(screen.cursor_row(), c.end.row);
    // The start row is rendered, not the row the cursor ended on; in the wrap case the star is on
    // row 3 while the cursor is already on row 4.
    EXPECT_EQ(screen.render_row(c.start.row), c.row_text);
    EXPECT_EQ(screen.bell_count(), c.bells);
}

// In BackspaceMovesLeft, a and b fill columns 5 and 6, the backspace goes from 7 to 6 without
// erasing, and c replaces b, leaving the cursor at 7. A line feed alone changes only the row, so
// the nine-character label ends at column 10 of row 11.
INSTANTIATE_TEST_SUITE_P(
    Codes, SimConsolePut,
    ::testing::Values(
        ConsoleCase{"LabelThenLineFeed", {1, 10}, "Erase   :\n", {10, 11}, "Erase   :", 0},
        ConsoleCase{"BellWritesNothing", {5, 3}, "\a", {5, 3}, "", 1},
        ConsoleCase{"BackspaceMovesLeft", {5, 3}, "ab\bc", {7, 3}, "    ac", 0},
        ConsoleCase{"BackspaceStopsAtColumnOne", {1, 3}, "\b\bx", {2, 3}, "x", 0},
        ConsoleCase{"CarriageReturnGoesToColumnOne", {5, 3}, "ab\rc", {2, 3}, "c   ab", 0},
        ConsoleCase{"LineFeedKeepsTheColumn", {4, 3}, "\n", {4, 4}, "", 0},
        ConsoleCase{"TabIsWrittenAsACode", {1, 3}, "\t", {2, 3}, "○", 0},
        ConsoleCase{
            "LastColumnWrapsToNextRow", {80, 3}, "*", {1, 4}, std::string(79, ' ') + "*", 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Code 31 lies in the control range but is stored like a printable character. The next cell keeps
// 0x07, so the attribute goes to the written cell only.
TEST(SimConsolePutCells, WritesCodeAndAttribute) {
    sim::TextScreen screen(80, 25, 0x07);
    ASSERT_TRUE(screen.set_cursor(10, 12));
    screen.console_put(31, TEXT);
    EXPECT_EQ(screen.character_at(10, 12), 31);
    EXPECT_EQ(screen.attribute_at(10, 12), TEXT);
    EXPECT_EQ(screen.attribute_at(11, 12), 0x07);
}

struct ScrollCase {
    const char *name;
    int columns;
    int rows;
};

class SimScreenSizes : public ::testing::TestWithParam<ScrollCase> {};

// Writing in the bottom right cell wraps past the last row and scrolls: "top" is lost, "second"
// becomes row 1 and "#" moves up one row. The new bottom row takes the attribute of the character
// that caused the scroll.
TEST_P(SimScreenSizes, ConsoleScrollsAtTheBottomWithABlankRowInTheTextAttribute) {
    const int w = GetParam().columns;
    const int h = GetParam().rows;
    sim::TextScreen screen(w, h, 0x07);
    ASSERT_TRUE(screen.set_cursor(1, 1));
    console_text(screen, "top");
    ASSERT_TRUE(screen.set_cursor(1, 2));
    console_text(screen, "second");
    ASSERT_TRUE(screen.set_cursor(w, h));
    console_text(screen, "#", OTHER);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_EQ(screen.cursor_row(), h);
    EXPECT_EQ(screen.render_row(1), "second");
    EXPECT_EQ(screen.render_row(h - 1), std::string(w - 1, ' ') + "#");
    EXPECT_EQ(screen.render_row(h), "");
    for (int column = 1; column <= w; ++column) {
        ASSERT_EQ(screen.attribute_at(column, h), OTHER) << column;
    }
    EXPECT_EQ(screen.attribute_at(1, 1), TEXT) << "rows moved up with their attributes";
    // "second" covers columns 1 to 6, so column 7 must still have the attribute the screen was
    // made with.
    EXPECT_EQ(screen.attribute_at(7, 1), 0x07);
}

// Only the cell under the cursor has OTHER, while the rest of the bottom row has 0x07. Finding
// OTHER at both ends of the new row shows that it came from that one cell.
TEST_P(SimScreenSizes, TerminalScrollsWithTheAttributeUnderTheCursor) {
    const int w = GetParam().columns;
    const int h = GetParam().rows;
    sim::TextScreen screen(w, h, 0x07);
    screen.put_cell(3, h, 'z', OTHER);
    ASSERT_TRUE(screen.set_cursor(3, h));
    terminal_text(screen, "\n");
    EXPECT_EQ(screen.cursor_column(), 3);
    EXPECT_EQ(screen.cursor_row(), h);
    EXPECT_EQ(screen.render_row(h - 1), "  z");
    EXPECT_EQ(screen.attribute_at(1, h), OTHER);
    EXPECT_EQ(screen.attribute_at(w, h), OTHER);
}

// Placing the cursor in the last cell does not scroll; only writing there does, so "A" stays on
// row 1. For 80x25 the text is "A", 25 newlines in all, then "cursor 80 25".
TEST_P(SimScreenSizes, RenderHasOneLinePerRowThenTheCursor) {
    const int w = GetParam().columns;
    const int h = GetParam().rows;
    sim::TextScreen screen(w, h, 0x07);
    console_text(screen, "A");
    ASSERT_TRUE(screen.set_cursor(w, h));
    std::string expected = "A\n";
    for (int row = 2; row <= h; ++row) {
        expected += "\n";
    }
    expected += "cursor " + std::to_string(w) + " " + std::to_string(h) + "\n";
    EXPECT_EQ(screen.render(), expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, SimScreenSizes,
                         ::testing::Values(ScrollCase{"80x25", 80, 25}, ScrollCase{"80x50", 80, 50},
                                           ScrollCase{"40x25", 40, 25}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- terminal_put: standard output on the console ---

TEST(SimTerminalPut, LineEndsMoveLikeATerminalAndCellsKeepTheirAttribute) {
    sim::TextScreen screen(80, 25, 0x07);
    screen.put_cell(2, 1, ' ', OTHER);
    terminal_text(screen, "ab\r\n\r\n\r\ncd");
    // Three line ends put "cd" on row 4. The four rows up to there and 21 empty ones make 25.
    EXPECT_EQ(screen.render(), "ab\n\n\ncd\n" + std::string(21, '\n') + "cursor 3 4\n");
    EXPECT_EQ(screen.attribute_at(1, 1), 0x07);
    // The b went into a cell prepared with OTHER and must not have changed its attribute.
    EXPECT_EQ(screen.attribute_at(2, 1), OTHER);
}

// The first backspace stays at column 1 and the bell uses no cell. Then a and b are written, the
// second backspace returns to column 2 and c replaces b, so the cursor ends at column 3.
TEST(SimTerminalPut, BellAndBackspace) {
    sim::TextScreen screen(80, 25, 0x07);
    terminal_text(screen, "\b\aab\bc");
    EXPECT_EQ(screen.render_row(1), "ac");
    EXPECT_EQ(screen.bell_count(), 1u);
    EXPECT_EQ(screen.cursor_column(), 3);
}

TEST(SimTerminalPut, WrapsAtTheRightEdge) {
    sim::TextScreen screen(40, 25, 0x07);
    terminal_text(screen, std::string(41, 'x'));
    EXPECT_EQ(screen.render_row(1), std::string(40, 'x'));
    EXPECT_EQ(screen.render_row(2), "x");
    EXPECT_EQ(screen.cursor_column(), 2);
    EXPECT_EQ(screen.cursor_row(), 2);
}

// --- render ---

struct GlyphCase {
    uint8_t code;
    // A string rather than a char, because most of these glyphs take several bytes in UTF-8.
    const char *glyph;
};

class SimRenderGlyph : public ::testing::TestWithParam<GlyphCase> {};

// The closing bracket keeps codes that render as a blank from being trimmed as trailing space, so
// their width can be checked as well.
TEST_P(SimRenderGlyph, DrawsCp437InUtf8) {
    sim::TextScreen screen(80, 25, 0x07);
    screen.put_cell(1, 1, '[', 0x07);
    screen.put_cell(2, 1, GetParam().code, 0x07);
    screen.put_cell(3, 1, ']', 0x07);
    EXPECT_EQ(screen.render_row(1), std::string("[") + GetParam().glyph + "]");
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SimRenderGlyph,
    ::testing::Values(GlyphCase{31, "▼"}, GlyphCase{0, " "}, GlyphCase{255, " "},
                      GlyphCase{32, " "}, GlyphCase{1, "☺"}, GlyphCase{127, "⌂"},
                      GlyphCase{0xC9, "╔"}, GlyphCase{0xCD, "═"}, GlyphCase{0xBB, "╗"},
                      GlyphCase{0xB3, "│"}, GlyphCase{0xC4, "─"}, GlyphCase{0xDB, "█"},
                      GlyphCase{0xE1, "ß"}, GlyphCase{'*', "*"}, GlyphCase{'\\', "\\"}));

// Codes 0 and 255 render as blanks between x and y but are dropped after y, so trimming must look
// at how a cell renders and not just for code 32.
TEST(SimRender, TrailingBlanksOfEveryKindAreRemoved) {
    sim::TextScreen screen(80, 25, 0x07);
    screen.put_cell(1, 1, 'x', 0x07);
    screen.put_cell(2, 1, 0, 0x07);
    screen.put_cell(3, 1, 255, 0x07);
    screen.put_cell(4, 1, 'y', 0x07);
    screen.put_cell(5, 1, 0, 0x07);
    screen.put_cell(6, 1, 255, 0x07);
    EXPECT_EQ(screen.render_row(1), "x  y");
}

// Each cell is two bytes, code then attribute, row after row. Column 2 of row 3 is cell 2 * 40 + 1
// = 81, so its code is at byte 162. The AA filling shows that the constructor blanks the memory it
// is given.
TEST(SimScreenMemory, UsesCellsTheCallerOwnsInVideoLayout) {
    std::vector<uint8_t> memory(40 * 25 * 2, 0xAA);
    sim::TextScreen screen(40, 25, 0x17, memory.data());
    EXPECT_EQ(memory[0], ' ');
    EXPECT_EQ(memory[1], 0x17);
    ASSERT_TRUE(screen.set_cursor(2, 3));
    screen.console_put('Q', TEXT);
    const size_t cell = ((3 - 1) * 40 + (2 - 1)) * 2;
    EXPECT_EQ(memory[cell], 'Q');
    EXPECT_EQ(memory[cell + 1], TEXT);
    // Written behind the screen's back: character_at must read the caller's memory directly and
    // not a copy.
    memory[0] = 'G';
    EXPECT_EQ(screen.character_at(1, 1), 'G');
}

// The four positions lie just outside each edge. A refused call must leave the cursor where it
// was, not move it to the nearest valid cell.
TEST(SimScreenCursor, RefusesCellsOffTheScreen) {
    sim::TextScreen screen(80, 25, 0x07);
    ASSERT_TRUE(screen.set_cursor(7, 8));
    for (Cursor off : {Cursor{0, 1}, Cursor{81, 1}, Cursor{1, 0}, Cursor{1, 26}}) {
        EXPECT_FALSE(screen.set_cursor(off.column, off.row));
    }
    EXPECT_EQ(screen.cursor_column(), 7);
    EXPECT_EQ(screen.cursor_row(), 8);
}

// The text has moved the cursor to column 5, so "cursor 1 1" shows that clear brings it home.
// Checking both corner cells shows that the new attribute reaches the whole screen.
TEST(SimScreenClear, BlanksEveryCellAndHomesTheCursor) {
    sim::TextScreen screen(80, 25, 0x07);
    console_text(screen, "text");
    screen.clear(0x1F);
    EXPECT_EQ(screen.render(), std::string(25, '\n') + "cursor 1 1\n");
    EXPECT_EQ(screen.attribute_at(80, 25), 0x1F);
    EXPECT_EQ(screen.attribute_at(1, 1), 0x1F);
}

} // namespace
