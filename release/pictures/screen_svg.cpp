/*
 * Turns a parsed text screen into one SVG string. The public renderer writes the header, title and
 * a full-size background, then has one helper emit each row's glyphs inside a group that carries
 * the shared fill and font, and another add the cursor. SVG paints in document order, so the
 * background has to come first and the cursor last to lie over the text.
 */
#include "release/pictures/screen_svg.h"

#include <sstream>

namespace {

const int BASELINE = 12; // from the cell's top edge
const int FONT_SIZE = 15;
// The VGA text cursor: scan lines 13 and 14 of the cell.
const int CURSOR_TOP = 13;
const int CURSOR_HEIGHT = 2;
const char FOREGROUND[] = "#AAAAAA"; // attribute 07h, light grey
const char BACKGROUND[] = "#000000";

// Quotes pass through unchanged. That is enough for element content, where the result is used, but
// not for an attribute value.
std::string escaped(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
    return out;
}

// One <text> per run of non-blank cells, each glyph placed at its own cell.
void write_row(std::ostream &out, const std::vector<std::string> &cells, int row) {
    size_t column = 0;
    while (column < cells.size()) {
        if (cells[column] == BLANK_GLYPH) {
            ++column;
            continue;
        }
        // SVG's x attribute takes a list with one position per character, so a run of three glyphs
        // from column 2 gets "18 27 36". An entity such as &amp; still counts as one character
        // there.
        std::string xs;
        std::string glyphs;
        for (; column < cells.size() && cells[column] != BLANK_GLYPH; ++column) {
            xs += (xs.empty() ? "" : " ") + std::to_string(static_cast<int>(column) * CELL_WIDTH);
            glyphs += escaped(cells[column]);
        }
        out << "<text x=\"" << xs << "\" y=\"" << row * CELL_HEIGHT + BASELINE << "\">" << glyphs
            << "</text>\n";
    }
}

void write_cursor(std::ostream &out, const TextScreen &screen) {
    bool on_screen = screen.cursor_column >= 1 && screen.cursor_column <= screen.columns &&
                     screen.cursor_row >= 1 &&
                     screen.cursor_row <= static_cast<int>(screen.rows.size());
    // The cursor is 1-based: column 1, row 1 gives a bar at x 0, y 13. A position outside the
    // screen, including the default 0, draws nothing.
    if (!on_screen) {
        return;
    }
    out << "<rect x=\"" << (screen.cursor_column - 1) * CELL_WIDTH << "\" y=\""
        << (screen.cursor_row - 1) * CELL_HEIGHT + CURSOR_TOP << "\" width=\"" << CELL_WIDTH
        << "\" height=\"" << CURSOR_HEIGHT << "\" fill=\"" << FOREGROUND << "\"/>\n";
}

} // namespace

std::string render_screen_svg(const TextScreen &screen, const std::string &title) {
    int width = screen.columns * CELL_WIDTH;
    int height = static_cast<int>(screen.rows.size()) * CELL_HEIGHT;
    std::ostringstream out;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\" role=\"img\">\n";
    out << "<title>" << escaped(title) << "</title>\n";
    out << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\"" << BACKGROUND
        << "\"/>\n";
    out << "<g fill=\"" << FOREGROUND << "\" font-family=\"monospace\" font-size=\"" << FONT_SIZE
        << "\">\n";
    for (size_t row = 0; row < screen.rows.size(); ++row) {
        write_row(out, screen.rows[row], static_cast<int>(row));
    }
    out << "</g>\n";
    write_cursor(out, screen);
    out << "</svg>\n";
    return out.str();
}
