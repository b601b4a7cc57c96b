// Expected screens: the rows the tool's messages fill, as the --screen file shows them.
#ifndef MORVI_TESTS_SUPPORT_SCREENS_H
#define MORVI_TESTS_SUPPORT_SCREENS_H

#include "tests/support/tool_texts.h"

#include <string>
#include <vector>

namespace testsupport {

const char CLOSING_LINE[] = "EC rom flash ok. Please remove all power source to reset EC.";
// /I's machine line on a machine without SMBIOS (the default of morvi-sim and vpc).
const char NO_SMBIOS_LINE[] = "Machine: unknown (no SMBIOS)";

// rows padded with empty rows to the screen height, then the cursor line.
inline std::vector<std::string> screen_of(std::vector<std::string> rows, int cursor_column,
                                          int cursor_row, int height = 25) {
    rows.resize(static_cast<size_t>(height));
    rows.push_back("cursor " + std::to_string(cursor_column) + " " + std::to_string(cursor_row));
    return rows;
}

inline std::vector<std::string> concat(std::vector<std::string> a,
                                       const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The text as standard output carries it: CR LF after every line.
inline std::string crlf_lines(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines) {
        text += line + "\r\n";
    }
    return text;
}

} // namespace testsupport

#endif
