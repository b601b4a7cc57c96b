// The progress rows as cells on the screen: labels, marks, failure glyphs, the right edge.
#include "driver/progress_screen.h"

#include "driver/morvi_main.h"
#include "platform/sim/session.h"
#include "sim/machine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The fixture runs the progress drawing functions against a simulated screen and reads back
// characters, attributes and the cursor, with columns and rows counted from 1. The drawing
// functions take no screen argument, so the session must be open before they are called. Members
// are built in declaration order, which puts the machine before the session that refers to it.
class ProgressScreen : public ::testing::Test {
  protected:
    static sim::MachineConfig config() {
        sim::MachineConfig c;
        c.screen_attribute = 0x9E; // blink set: the marks must come out without it
        return c;
    }
    // The tool keeps its state in globals, so it is reset here to keep one test from affecting the
    // next.
    ProgressScreen() : machine_(config()), session_(machine_, false) { reset_program_state(); }
    uint8_t cell(int column, int row) const { return machine_.screen().character_at(column, row); }
    std::string row_text(int row) const {
        std::string text;
        for (int column = 1; column <= machine_.screen().columns(); ++column) {
            text += static_cast<char>(cell(column, row));
        }
        // On a blank row the search gives npos, and npos + 1 wraps to 0, so the result is an empty
        // string.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    std::pair<int, int> cursor() const {
        return {machine_.screen().cursor_column(), machine_.screen().cursor_row()};
    }

    sim::Machine machine_;
    sim::Session session_;
};

TEST_F(ProgressScreen, LabelsLeaveTheCursorBelowTheVerifyLabel) {
    draw_labels();
    EXPECT_EQ(row_text(10), "Erase   :");
    EXPECT_EQ(row_text(11), "Program :");
    EXPECT_EQ(row_text(12), "Verify  :");
    // The nine characters of the label leave the cursor in column 10, and the step down to row 13
    // keeps that column.
    EXPECT_EQ(cursor(), std::make_pair(10, 13));
    // 0x9E with its top bit, the blink bit, cleared is 0x1E.
    EXPECT_EQ(machine_.screen().attribute_at(1, 10), 0x1E);
}

TEST_F(ProgressScreen, MarksGoToColumnTenPlusTheBlockAndTheCursorIsParkedOnRow14) {
    draw_labels();
    mark_erase(0);
    mark_program(0);
    mark_verified(0);
    mark_erase(5);
    park_cursor();
    // Block 5 lands in column 15, so the four unmarked blocks before it stay blank.
    EXPECT_EQ(row_text(10), "Erase   :*    *");
    EXPECT_EQ(row_text(11), "Program :*");
    EXPECT_EQ(row_text(12), "Verify  :*");
    EXPECT_EQ(machine_.screen().attribute_at(15, 10), 0x1E);
    EXPECT_EQ(cursor(), std::make_pair(1, 14));
}

TEST_F(ProgressScreen, FailureGlyphCountsUpFrom31) {
    struct Case {
        uint16_t earlier_failures;
        uint8_t code;
    };
    // The code is 31 plus the earlier failures, kept to 8 bits: 224 gives 255, and 225 gives 256,
    // which wraps to 0.
    const Case cases[] = {{0, 31}, {1, 32}, {2, '!'}, {9, '('}, {224, 255}, {225, 0}, {226, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.earlier_failures);
        mark_verify_failed(3, c.earlier_failures);
        EXPECT_EQ(cell(13, 12), c.code);
        EXPECT_EQ(cursor(), std::make_pair(14, 12));
    }
    // A later success on the same block overwrites the failure glyph.
    mark_verified(3);
    EXPECT_EQ(cell(13, 12), '*');
}

TEST_F(ProgressScreen, BlocksPastTheRightEdgeShareTheLastColumnWithoutScrolling) {
    draw_labels();
    // Block 70 is the last with a column of its own, 10 + 70 = 80.
    mark_erase(70);
    EXPECT_EQ(cell(80, 10), '*');
    EXPECT_EQ(cursor(), std::make_pair(1, 11)); // wrapped, nothing visible
    mark_verify_failed(71, 0);
    EXPECT_EQ(cell(80, 12), 31);
    // Block 255 would need column 265 and is held at 80, where it replaces the glyph of block 71.
    mark_verified(255);
    EXPECT_EQ(cell(80, 12), '*');
    // A blank here shows that no mark spilled over into the next row.
    EXPECT_EQ(cell(1, 13), ' ');
    EXPECT_EQ(row_text(10), "Erase   :" + std::string(70, ' ') + "*");
}

} // namespace
