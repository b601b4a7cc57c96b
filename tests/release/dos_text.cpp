/*
 * Checks a text against the rules of the DOS release and splits a CR LF text into lines.
 * dos_text_problems cuts at LF and passes each piece, its CR still on it, to check_line, which
 * appends what it finds to the caller's list. dos_text_lines cuts at CR LF pairs and judges
 * nothing, so a lone LF stays inside a line.
 */
#include "dos_text.h"

namespace {

const char FIRST_PRINTABLE = 0x20;
const char LAST_PRINTABLE = 0x7E;

bool printable(char c) {
    return c >= FIRST_PRINTABLE && c <= LAST_PRINTABLE;
}

void check_line(const std::string &line, size_t number, bool ended_by_lf,
                std::vector<std::string> *problems) {
    std::string where = "line " + std::to_string(number) + ": ";
    // A CR counts as part of the line end only before an LF; one that ends the file stays in the
    // text and is reported as byte 13.
    bool crlf = ended_by_lf && !line.empty() && line.back() == '\r';
    if (!crlf) {
        problems->push_back(where + (ended_by_lf ? "ends with LF alone" : "has no line end"));
    }
    std::string text = crlf ? line.substr(0, line.size() - 1) : line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!printable(text[i])) {
            problems->push_back(where + "byte " +
                                std::to_string(static_cast<unsigned char>(text[i])) +
                                " in column " + std::to_string(i + 1) + " is not printable ASCII");
            // The first bad byte stands for the line, so C3 A9 from column 4 on gives one entry,
            // for byte 195.
            break;
        }
    }
    if (text.size() > DOS_TEXT_MAX_COLUMNS) {
        problems->push_back(where + std::to_string(text.size()) + " characters");
    }
}

} // namespace

std::vector<std::string> dos_text_problems(const std::string &bytes) {
    std::vector<std::string> problems;
    if (bytes.empty()) {
        problems.push_back("the file is empty");
    }
    size_t start = 0;
    size_t number = 1;
    while (start < bytes.size()) {
        size_t lf = bytes.find('\n', start);
        bool ended_by_lf = lf != std::string::npos;
        size_t end = ended_by_lf ? lf : bytes.size();
        check_line(bytes.substr(start, end - start), number, ended_by_lf, &problems);
        // Without an LF this moves start past the size and ends the loop; after a final LF start
        // equals the size, so no empty line is added.
        start = end + 1;
        ++number;
    }
    return problems;
}

std::vector<std::string> dos_text_lines(const std::string &bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}
