/*
 * Tests the way from a screen file to a picture: parse_screen_file turns text into rows of glyphs
 * and a cursor, and render_screen_svg turns those into SVG. The helper parsed joins the two, so
 * the SVG tests start from screen text as well. The expected SVG is compared as exact text, which
 * ties the tests to attribute order and line breaks.
 */
#include "release/pictures/screen_file.h"
#include "release/pictures/screen_svg.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The head for a screen of 4 columns and 3 rows: cells of 9 by 16 give 36 by 48. A test that uses
// it needs a screen of just that size and the title "T".
const char SVG_HEAD[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"36\" height=\"48\" "
                        "viewBox=\"0 0 36 48\" role=\"img\">\n"
                        "<title>T</title>\n"
                        "<rect width=\"36\" height=\"48\" fill=\"#000000\"/>\n"
                        "<g fill=\"#AAAAAA\" font-family=\"monospace\" font-size=\"15\">\n";

// Reports a parse failure without ending the test, as a function that returns a value cannot use
// ASSERT.
TextScreen parsed(const std::string &text, int columns) {
    TextScreen screen;
    std::string problem;
    EXPECT_TRUE(parse_screen_file(text, columns, &screen, &problem)) << problem;
    return screen;
}

TEST(ScreenFile, RowsArePaddedToTheWidthWithOneGlyphPerCell) {
    // The three bytes E2 96 BC are one UTF-8 character and fill one cell, so the last row needs
    // two blanks to reach a width of 4.
    TextScreen screen = parsed("ab\n\n\xE2\x96\xBC*\ncursor 2 3\n", 4);
    ASSERT_EQ(screen.rows.size(), 3u);
    EXPECT_EQ(screen.rows[0], (std::vector<std::string>{"a", "b", " ", " "}));
    EXPECT_EQ(screen.rows[1], (std::vector<std::string>(4, " ")));
    EXPECT_EQ(screen.rows[2], (std::vector<std::string>{"\xE2\x96\xBC", "*", " ", " "}));
    EXPECT_EQ(screen.cursor_column, 2);
    EXPECT_EQ(screen.cursor_row, 3);
}

struct BadScreen {
    const char *text;
    const char *problem;
};

// Parsed with a width of 4, which "abcde" exceeds by one. E2 96 is a character cut short, and FF
// never occurs in UTF-8.
const BadScreen BAD_SCREENS[] = {
    {"ab\n", "the last line is not \"cursor COLUMN ROW\""},
    {"ab\ncursor 1\n", "the last line is not \"cursor COLUMN ROW\""},
    {"ab\ncursor 1 2 3\n", "the last line is not \"cursor COLUMN ROW\""},
    {"cursor 1 1\n", "no rows before the cursor line"},
    {"abcde\ncursor 1 1\n", "row 1 is wider than 4 columns"},
    {"a\n\xE2\x96\ncursor 1 1\n", "row 2 is not UTF-8"},
    {"\xFF\ncursor 1 1\n", "row 1 is not UTF-8"},
};

TEST(ScreenFile, RefusesWhatIsNotAScreen) {
    for (const BadScreen &bad : BAD_SCREENS) {
        TextScreen screen;
        std::string problem;
        EXPECT_FALSE(parse_screen_file(bad.text, 4, &screen, &problem)) << bad.text;
        EXPECT_EQ(problem, bad.problem) << bad.text;
    }
}

TEST(ScreenSvg, EachGlyphSitsInItsCellAndBlanksSplitRuns) {
    // Columns lie 9 apart and baselines 16, starting at 12: the "&" in column 2 of row 2 lands at
    // x 9, y 28. The cursor in column 5 is outside the 4 columns, and no underline is drawn.
    std::string svg = render_screen_svg(parsed("a<b\n &\n\ncursor 5 1\n", 4), "T");
    EXPECT_EQ(svg, std::string(SVG_HEAD) + "<text x=\"0 9 18\" y=\"12\">a&lt;b</text>\n"
                                           "<text x=\"9\" y=\"28\">&amp;</text>\n"
                                           "</g>\n"
                                           "</svg>\n");
}

TEST(ScreenSvg, CursorIsAnUnderlineInItsCell) {
    // The cursor counts from 1: column 4 gives x = 3 * 9 = 27, and row 3 starts at y = 32, with
    // the underline 13 below that at 45. Blank rows produce no text elements.
    std::string svg = render_screen_svg(parsed("\n\n\ncursor 4 3\n", 4), "T");
    EXPECT_EQ(svg, std::string(SVG_HEAD) + "</g>\n" +
                       "<rect x=\"27\" y=\"45\" width=\"9\" height=\"2\" fill=\"#AAAAAA\"/>\n" +
                       "</svg>\n");
}

TEST(ScreenSvg, TitleIsEscaped) {
    std::string svg = render_screen_svg(parsed("\n\n\ncursor 9 9\n", 4), "a < b & c");
    EXPECT_NE(svg.find("<title>a &lt; b &amp; c</title>\n"), std::string::npos);
}

} // namespace
