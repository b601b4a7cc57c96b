/*
 * Parses the text of a linker map line by line into three lists: output sections, symbols inside
 * .text and script symbols set to the location counter. What a line is depends on the column its
 * name starts in, measured against the header line, so nothing is taken before that header is
 * found. The lookups then search these lists, and name() relies on the constructor having sorted
 * the code symbols by address.
 */
#include "bench/linker_map.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace bench {

namespace {

const char *const CODE_SECTION = ".text";
const char *const SYMBOL_COLUMN = "Symbol";
const char *const LOCATION_ASSIGNMENT = " = .";

// "NAME = ." names the location counter.
bool location_assignment(const std::string &rest, std::string &name) {
    // For "__code_end = ." of 14 characters this is 10, the length of the name. A shorter rest
    // than the suffix gives npos and is refused before compare could throw.
    const size_t at = rest.size() >= 4 ? rest.size() - 4 : std::string::npos;
    // The first space must be the one of the suffix, so an expression with several words before it
    // is no name.
    if (at == std::string::npos || at == 0 || rest.compare(at, 4, LOCATION_ASSIGNMENT) != 0 ||
        rest.find(' ') != at) {
        return false;
    }
    name = rest.substr(0, at);
    return true;
}

// "VMA LMA Size Align" in hex (Align in decimal), then the name at its column.
bool parse_line(const std::string &line, uint32_t &address, uint32_t &size, std::string &rest,
                size_t &rest_column) {
    std::istringstream in(line);
    std::string lma;
    std::string align;
    // The LMA and the alignment are read as text only to step over them; a line whose first field
    // is no hex number is refused here.
    if (!(in >> std::hex >> address >> lma >> size >> align)) {
        return false;
    }
    // A line that ends right after the alignment has put the stream at its end, and tellg then
    // gives -1: there is no name to take.
    const auto position = in.tellg();
    if (position < 0) {
        return false;
    }
    rest_column = line.find_first_not_of(' ', size_t(position));
    if (rest_column == std::string::npos) {
        return false;
    }
    rest = line.substr(rest_column);
    return true;
}

} // namespace

// An unreadable file gives an empty text and so a map without entries; callers notice it only when
// their lookups fail.
LinkerMap LinkerMap::read(const std::string &path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return LinkerMap(text.str());
}

LinkerMap::LinkerMap(const std::string &text) {
    std::istringstream lines(text);
    std::string line;
    size_t name_column = std::string::npos;
    size_t section_column = std::string::npos;
    // Holds from the .text line until the next entry in the "Out" column.
    bool in_code = false;
    while (std::getline(lines, line)) {
        if (name_column == std::string::npos) {
            name_column = line.find(SYMBOL_COLUMN);
            section_column = line.find("Out");
            continue;
        }
        uint32_t address = 0;
        uint32_t size = 0;
        std::string rest;
        size_t column = 0;
        if (!parse_line(line, address, size, rest, column)) {
            continue;
        }
        std::string assigned;
        // Tested before the columns, since such an assignment can also stand in the "Out" column
        // and would be taken there for the end of the code.
        if (location_assignment(rest, assigned)) {
            location_symbols_.push_back(MapSymbol{address, 0, assigned});
            continue;
        }
        // Output sections start in the "Out" column, symbols in the "Symbol" column.
        if (column <= section_column) {
            in_code = rest == CODE_SECTION;
            // Script lines such as ". += STACK_SIZE" also start with a dot in this column; the
            // space in them tells them from a section name.
            if (!rest.empty() && rest[0] == '.' && rest.find(' ') == std::string::npos) {
                sections_.push_back(MapSection{rest, address, size});
            }
        } else if (in_code && column >= name_column) {
            symbols_.push_back(MapSymbol{address, size, rest});
        }
    }
    // Stable, so symbols at one address keep the order of the map, and name() picks the last of
    // them.
    std::stable_sort(symbols_.begin(), symbols_.end(),
                     [](const MapSymbol &a, const MapSymbol &b) { return a.address < b.address; });
}

// The pointer leads into this map's own list and is valid only while the map lives.
const MapSection *LinkerMap::section(const std::string &name) const {
    for (const MapSection &section : sections_) {
        if (section.name == name) {
            return &section;
        }
    }
    return nullptr;
}

// Leaves address untouched when the name is not found.
bool LinkerMap::location_symbol(const std::string &name, uint32_t &address) const {
    for (const MapSymbol &symbol : location_symbols_) {
        if (symbol.name == name) {
            address = symbol.address;
            return true;
        }
    }
    return false;
}

std::string LinkerMap::name(uint32_t address) const {
    // Finds the first symbol above the address, so the one before it is the nearest at or below.
    // With symbols at 0x20 and 0x100, 0x150 becomes the second name with +0x50, and 0x10 has none
    // and prints as a bare number. Sizes are not looked at: an address past a symbol's end still
    // gets its name.
    auto after = std::upper_bound(
        symbols_.begin(), symbols_.end(), address,
        [](uint32_t value, const MapSymbol &symbol) { return value < symbol.address; });
    char text[32];
    if (after == symbols_.begin()) {
        std::snprintf(text, sizeof text, "0x%X", address);
        return text;
    }
    const MapSymbol &symbol = *(after - 1);
    std::snprintf(text, sizeof text, "+0x%X", address - symbol.address);
    return symbol.name + text;
}

} // namespace bench
