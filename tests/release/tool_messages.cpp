/*
 * Collects the formats of the tool's messages and tells whether a line of text shows one of them.
 * tool_message_formats starts from a fixed list and adds what messages_in_source finds in the
 * source folders, leaving out duplicates. line_shows_format turns a format into a regular
 * expression and matches a line against it. Formats are held without their line end, as the lines
 * they are compared with have none.
 */
#include "tool_messages.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

// What the tool prints without switches; some come from work still under way elsewhere.
const char *const DECIDED_MESSAGES[] = {
    "ERROR!! MORVI.EXE needs a 386 or later processor.",
    "ERROR!! MORVI.EXE needs DOS 3.1 or later.",
    "ERROR!! MORVI.EXE cannot run under Windows.",
    "ERROR!! Port 0x%X 0x%X does not open.",
    "ERROR!! Port 60/64 does not open.",
    "ERROR!! File %s does not exist.",
    "ERROR!! File %s is not a disk file.",
    "ERROR!! File %s is larger than 16 MiB.",
    "ERROR!! File %s read error.",
    "ERROR!! Not enough memory.",
    "ERROR!! Port 60/64 does not respond.",
    "ERROR!! Block %X verify failed.",
    "ERROR!! EC does not respond.",
    "ERROR!! Block %X was overwritten: image larger than the flash.",
    "ERROR!! Block %X was not erased.",
    "EC rom flash ok. Please remove all power source to reset EC.",
    "WARNING: %lu bytes at the end of the image were not written.",
};

const char *const SOURCE_FOLDERS[] = {"driver", "platform/dos"};
const char *const SOURCE_EXTENSIONS[] = {".h", ".cpp", ".S"};

std::string read_file(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string without_line_end(std::string text) {
    // The text comes from source code, so a line end is a backslash and a letter here, not a
    // control character. The longer ending is tried first; otherwise cutting "\n" would leave "\r"
    // behind.
    for (const std::string end : {"\\r\\n", "\\n"}) {
        if (text.size() >= end.size() &&
            text.compare(text.size() - end.size(), end.size(), end) == 0) {
            return text.substr(0, text.size() - end.size());
        }
    }
    return text;
}

bool is_source(const std::filesystem::path &path) {
    std::string extension = path.extension().string();
    return std::find(std::begin(SOURCE_EXTENSIONS), std::end(SOURCE_EXTENSIONS), extension) !=
           std::end(SOURCE_EXTENSIONS);
}

// A linear search keeps the formats in the order they were found, which a set would not; the list
// is short enough for that.
void add_once(const std::string &format, std::vector<std::string> *formats) {
    if (std::find(formats->begin(), formats->end(), format) == formats->end()) {
        formats->push_back(format);
    }
}

const char REGEX_SPECIALS[] = "^$\\.*+?()[]{}|/";

// Walks the format once, replacing conversions by patterns and escaping what a regular expression
// treats specially: "Block %X verify failed." becomes "Block [0-9A-F]+ verify failed\.". A
// conversion that is not in the table is taken as literal text. %s stands for one or more
// characters without a blank.
std::string regex_for_format(const std::string &format) {
    static const std::pair<std::string, std::string> CONVERSIONS[] = {
        {"%lu", "[0-9]+"}, {"%u", "[0-9]+"}, {"%X", "[0-9A-F]+"}, {"%s", "\\S+"}, {"%c", "."}};
    std::string pattern;
    size_t at = 0;
    while (at < format.size()) {
        bool converted = false;
        for (const auto &[conversion, replacement] : CONVERSIONS) {
            if (format.compare(at, conversion.size(), conversion) == 0) {
                pattern += replacement;
                at += conversion.size();
                converted = true;
                break;
            }
        }
        if (!converted) {
            char c = format[at++];
            bool special = std::strchr(REGEX_SPECIALS, c) != nullptr;
            pattern += special ? std::string("\\") + c : std::string(1, c);
        }
    }
    return pattern;
}

} // namespace

std::vector<std::string> messages_in_source(const std::string &source) {
    // The prefix has to follow the opening quote directly. Group 1 is the text between the quotes,
    // without them.
    static const std::regex LITERAL("\"((ERROR!!|WARNING:|EC rom )[^\"]*)\"");
    std::vector<std::string> found;
    for (std::sregex_iterator it(source.begin(), source.end(), LITERAL), end; it != end; ++it) {
        found.push_back(without_line_end((*it)[1].str()));
    }
    return found;
}

std::vector<std::string> tool_message_formats(const std::string &source_dir) {
    std::vector<std::string> formats(std::begin(DECIDED_MESSAGES), std::end(DECIDED_MESSAGES));
    for (const char *folder : SOURCE_FOLDERS) {
        // Looks at the files directly in the folder and not in subfolders, and throws if the
        // folder does not exist.
        for (const auto &entry : std::filesystem::directory_iterator(source_dir + "/" + folder)) {
            if (!is_source(entry.path())) {
                continue;
            }
            for (const std::string &message : messages_in_source(read_file(entry.path()))) {
                add_once(message, &formats);
            }
        }
    }
    return formats;
}

bool line_shows_format(const std::string &line, const std::string &format) {
    // An indented line in the manual still counts, but blanks at its end do not go away. A line of
    // blanks becomes empty.
    size_t first = line.find_first_not_of(' ');
    std::string text = first == std::string::npos ? "" : line.substr(first);
    // regex_match covers the whole text, so a line with more words around the message does not
    // show it.
    return std::regex_match(text, std::regex(regex_for_format(format)));
}
