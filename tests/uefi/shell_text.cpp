/*
 * Decodes a redirected shell file and splits it into lines; from_ucs2 has to run first, because
 * lines_of looks for CR and LF as neighbouring single bytes.
 */
#include "shell_text.h"

std::string from_ucs2(const std::string &bytes) {
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0) {
        return "<not UCS-2: " + bytes.substr(0, 40) + ">";
    }
    std::string text;
    // The low byte of each pair comes first; an odd byte at the end is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text += bytes[i + 1] == 0 ? bytes[i] : '?';
    }
    return text;
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start) + "<no line end>");
    }
    return lines;
}
