// console_* and stdout_print on the simulated screen: the text attribute, the console rules,
// standard output on the console and redirected.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "platform/sim/session.h"

namespace {

// The attribute is the one the cells of the new screen start with; the size defaults to 80 by 25.
sim::MachineConfig screen_config(uint8_t attribute, int columns = 80, int rows = 25) {
    sim::MachineConfig config;
    config.flash_size = 65536;
    config.screen_attribute = attribute;
    config.screen_columns = columns;
    config.screen_rows = rows;
    return config;
}

// The session binds the machine, so machine_ must stay declared before session_: members are built
// in that order and destroyed in reverse.
class PlatformSimConsole : public ::testing::Test {
  protected:
    // The start attribute 0x9F has bit 7 set, while console output uses 0x1F, so a test can tell a
    // drawn cell from an untouched one.
    explicit PlatformSimConsole(bool redirected = false)
        : machine_(screen_config(0x9F)), session_(machine_, redirected) {}
    sim::TextScreen &screen() { return machine_.screen(); }
    sim::Machine machine_;
    sim::Session session_;
};

TEST_F(PlatformSimConsole, TextAttributeIsTheCellUnderTheCursorWithoutBit7) {
    // 0x9F & 0x7F = 0x1F.
    EXPECT_EQ(session_.text_attribute(), 0x1F);
    console_clear();
    EXPECT_EQ(screen().attribute_at(1, 1), 0x1F);
    EXPECT_EQ(screen().attribute_at(80, 25), 0x1F);
    EXPECT_EQ(screen().cursor_column(), 1);
    EXPECT_EQ(screen().cursor_row(), 1);
}

TEST(PlatformSimAttribute, ComesFromTheCursorCellAtBind) {
    sim::Machine machine(screen_config(0x07));
    // The cell and the cursor must be set before the session is built, because the attribute is
    // taken at bind: 0xC4 & 0x7F = 0x44.
    machine.screen().put_cell(5, 7, 'x', 0xC4);
    ASSERT_TRUE(machine.screen().set_cursor(5, 7));
    sim::Session session(machine, false);
    EXPECT_EQ(session.text_attribute(), 0x44);
}

TEST_F(PlatformSimConsole, EraseLabelFillsNineColumnsAndMovesDownAColumnPastIt) {
    console_goto(1, 10);
    // Nine characters from column 1 leave the cursor in column 10. On the console the line feed
    // only moves down a row and keeps the column, so the cursor ends at column 10 of row 11.
    console_write("Erase   :\n");
    EXPECT_EQ(screen().render_row(10), "Erase   :");
    for (int column = 1; column <= 9; ++column) {
        EXPECT_EQ(screen().attribute_at(column, 10), 0x1F) << column;
    }
    EXPECT_EQ(screen().attribute_at(10, 10), 0x9F) << "column 10 untouched";
    EXPECT_EQ(screen().cursor_column(), 10);
    EXPECT_EQ(screen().cursor_row(), 11);
}

TEST_F(PlatformSimConsole, PercentCWithTheLowEightBits) {
    console_goto(10, 12);
    // 287 is 256 + 31, so the low eight bits give character 31, which the rendered row shows as ▼.
    console_write("%c", 287);
    EXPECT_EQ(screen().character_at(10, 12), 31);
    EXPECT_EQ(screen().render_row(12), std::string(9, ' ') + "▼");
    EXPECT_EQ(screen().cursor_column(), 11);
}

TEST_F(PlatformSimConsole, FormatsHexAndStrings) {
    console_goto(1, 3);
    console_write("%s=%X", "k", 0x2A);
    EXPECT_EQ(screen().render_row(3), "k=2A");
}

TEST_F(PlatformSimConsole, ColumnsAreThoseOfTheMode) {
    EXPECT_EQ(console_columns(), 80);
}

// A 40-column screen shows that the width is taken from the machine and is not a fixed 80.
TEST(PlatformSimConsoleWidth, FollowsTheScreenSize) {
    sim::Machine machine(screen_config(0x07, 40, 25));
    sim::Session session(machine, false);
    EXPECT_EQ(console_columns(), 40);
}

// Columns and rows count from 1, so on this 80 by 25 screen 81, 26 and 0 are the nearest values
// outside.
TEST_F(PlatformSimConsole, GotoOffTheScreenStopsTheRun) {
    EXPECT_DEATH(console_goto(81, 1), "off the screen");
    EXPECT_DEATH(console_goto(1, 26), "off the screen");
    EXPECT_DEATH(console_goto(0, 1), "off the screen");
}

// --- standard output ---

TEST_F(PlatformSimConsole, StdoutLineEndsAtColumnOneOfTheNextRow) {
    console_clear();
    // Unlike console_write, standard output returns to column 1 at a line feed. While it is not
    // redirected, the byte record stays empty.
    stdout_print("Version:%s\n", "1.1");
    EXPECT_EQ(screen().render_row(1), "Version:1.1");
    EXPECT_EQ(screen().cursor_column(), 1);
    EXPECT_EQ(screen().cursor_row(), 2);
    EXPECT_EQ(session_.stdout_bytes(), "");
}

TEST_F(PlatformSimConsole, ThreeLineFeedsLeaveTwoEmptyRows) {
    console_clear();
    stdout_print("a\n\n\nb");
    // The rendering ends each of the 25 rows with a line feed: four rows up to "b", then 21 empty
    // ones. The last line gives the cursor as column 2, row 4.
    EXPECT_EQ(screen().render(), "a\n\n\nb\n" + std::string(21, '\n') + "cursor 2 4\n");
}

TEST_F(PlatformSimConsole, StdoutKeepsTheAttributeOfEachCell) {
    // Only the character changes: the cell keeps 0x9F where console_write would leave 0x1F.
    stdout_print("x");
    EXPECT_EQ(screen().attribute_at(1, 1), 0x9F);
}

TEST_F(PlatformSimConsole, StdoutSharesTheCursorWithTheConsole) {
    console_clear();
    console_goto(10, 13);
    stdout_print("ok\n");
    EXPECT_EQ(screen().render_row(13), std::string(9, ' ') + "ok");
    EXPECT_EQ(screen().cursor_column(), 1);
    EXPECT_EQ(screen().cursor_row(), 14);
}

// The same screen with standard output redirected, so tests can check that the two kinds of output
// part ways.
class PlatformSimRedirected : public PlatformSimConsole {
  protected:
    PlatformSimRedirected() : PlatformSimConsole(true) {}
};

TEST_F(PlatformSimRedirected, StdoutGoesToTheBufferAsCrLfAndLeavesTheScreen) {
    console_clear();
    const std::string before = screen().render();
    // The %s inside the argument is plain text and must come out unchanged; only the format string
    // is interpreted.
    stdout_print("Input Filename: %s\n", "A%sB");
    stdout_print("\n\n");
    // Each of the three line feeds becomes CR LF, those of the empty lines included.
    EXPECT_EQ(session_.stdout_bytes(), "Input Filename: A%sB\r\n\r\n\r\n");
    EXPECT_EQ(screen().render(), before);
}

// Redirection concerns standard output only: console_write still reaches the screen and adds
// nothing to the redirected bytes.
TEST_F(PlatformSimRedirected, ConsoleWriteStillDraws) {
    console_clear();
    console_goto(10, 10);
    console_write("*");
    EXPECT_EQ(screen().render_row(10), std::string(9, ' ') + "*");
    EXPECT_EQ(session_.stdout_bytes(), "");
}

} // namespace
