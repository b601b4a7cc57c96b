/*
 * Reads serial output in two ways. terminal_rows moves a cursor over a fixed grid and hands each
 * ESC [ sequence to control_sequence, which changes the terminal and returns the index to go on
 * from. terminal_lines keeps no grid and splits at line feeds. In both, an ESC without a [ after
 * it counts as ordinary text.
 */
#include "terminal_screen.h"

#include <cctype>
#include <cstdlib>

namespace {

const size_t COLUMNS = 200;
const size_t ROWS = 100;
const char ESCAPE = 0x1B;
const char BACKSPACE = 0x08;

struct Terminal {
    std::vector<std::string> cells = std::vector<std::string>(ROWS, std::string(COLUMNS, ' '));
    size_t row = 0;
    size_t column = 0;

    // The cursor moves on even outside the grid, so text past column 200 is dropped and does not
    // wrap.
    void put(char code) {
        if (row < ROWS && column < COLUMNS) {
            cells[row][column] = code;
        }
        ++column;
    }
};

// ESC [ numbers ; ... final: cursor position and erase; colours and the rest change no cell.
size_t control_sequence(Terminal *terminal, const std::string &output, size_t at) {
    // Starts with one zero, so numbers[0] exists even for a bare ESC [ H.
    std::vector<size_t> numbers(1, 0);
    size_t i = at;
    for (; i < output.size() && !std::isalpha(static_cast<unsigned char>(output[i])); ++i) {
        if (output[i] == ';') {
            numbers.push_back(0);
        } else if (std::isdigit(static_cast<unsigned char>(output[i]))) {
            numbers.back() = numbers.back() * 10 + static_cast<size_t>(output[i] - '0');
        }
    }
    if (i == output.size()) {
        return i;
    }
    if (output[i] == 'H') {
        // Positions are sent from 1 and kept from 0: ESC [ 12;5H gives row 11, column 4.
        terminal->row = numbers[0] > 0 ? numbers[0] - 1 : 0;
        terminal->column = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] - 1 : 0;
    } else if (output[i] == 'J') {
        *terminal = Terminal{};
    }
    return i + 1;
}

} // namespace

std::vector<std::string> terminal_rows(const std::string &output, size_t row_count) {
    Terminal terminal;
    for (size_t i = 0; i < output.size();) {
        char code = output[i];
        if (code == ESCAPE && i + 1 < output.size() && output[i + 1] == '[') {
            i = control_sequence(&terminal, output, i + 2);
            continue;
        }
        if (code == '\r') {
            terminal.column = 0;
        } else if (code == '\n') {
            ++terminal.row;
        } else if (code == BACKSPACE) {
            terminal.column = terminal.column > 0 ? terminal.column - 1 : 0;
        } else {
            terminal.put(code);
        }
        ++i;
    }
    std::vector<std::string> rows;
    for (size_t row = 0; row < row_count && row < ROWS; ++row) {
        std::string text = terminal.cells[row];
        // For a blank row the search gives npos, and npos + 1 is 0, so the whole row goes.
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    return rows;
}

std::vector<std::string> terminal_lines(const std::string &output) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < output.size(); ++i) {
        if (output[i] == ESCAPE && i + 1 < output.size() && output[i + 1] == '[') {
            // Ends on the final letter, which the outer loop's ++i then steps over.
            for (i += 2; i < output.size() && !std::isalpha(static_cast<unsigned char>(output[i]));
                 ++i) {
            }
        } else if (output[i] == '\n') {
            lines.push_back("");
        } else if (output[i] != '\r') {
            lines.back() += output[i];
        }
    }
    // Output that ends in a line feed leaves an empty last entry: "a\n" is one line, not two.
    if (lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}
