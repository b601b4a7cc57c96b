// screen-svg [--columns N] [--title TEXT] SCREEN_FILE SVG_FILE
// Turns a screen written by `morvi-sim --screen` into an SVG picture.
#include "release/pictures/screen_file.h"
#include "release/pictures/screen_svg.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

const int EXIT_USAGE = 64;
const int EXIT_BAD_SCREEN = 65;
const int EXIT_CANNOT_WRITE = 74;
const int DEFAULT_COLUMNS = 80;
const int MAX_COLUMNS = 132;

struct Arguments {
    int columns = DEFAULT_COLUMNS;
    std::string title = "Text screen";
    std::string screen_path;
    std::string svg_path;
};

// Text after the number is refused because strtol leaves end on it: "80x" stops at "x". Empty text
// needs its own test, since end then already points at the terminator. A number too large for long
// comes back as the limit of long and fails the range check. On failure *columns keeps its value.
bool parse_columns(const std::string &text, int *columns) {
    char *end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 1 || value > MAX_COLUMNS) {
        return false;
    }
    *columns = static_cast<int>(value);
    return true;
}

bool parse_arguments(int argc, char **argv, Arguments *args) {
    int i = 1;
    // Options are taken in pairs, and i + 1 < argc guarantees that the value exists. With
    // "--columns 100 a b", argc is 5 and i stops at 3, leaving the two paths required below.
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        std::string option = argv[i];
        if (option == "--columns") {
            if (!parse_columns(argv[i + 1], &args->columns)) {
                return false;
            }
        } else if (option == "--title") {
            args->title = argv[i + 1];
        } else {
            return false;
        }
    }
    if (argc - i != 2) {
        return false;
    }
    args->screen_path = argv[i];
    args->svg_path = argv[i + 1];
    return true;
}

bool read_text(const std::string &path, std::string *text) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    *text = bytes.str();
    // A file that could not be opened leaves its failure in this stream. An empty file counts as
    // read, and parse_screen_file then refuses it.
    return static_cast<bool>(in);
}

} // namespace

int main(int argc, char **argv) {
    Arguments args;
    if (!parse_arguments(argc, argv, &args)) {
        std::cerr << "usage: screen-svg [--columns N] [--title TEXT] SCREEN_FILE SVG_FILE\n";
        return EXIT_USAGE;
    }
    std::string text;
    if (!read_text(args.screen_path, &text)) {
        std::cerr << "screen-svg: cannot read " << args.screen_path << "\n";
        return EXIT_BAD_SCREEN;
    }
    TextScreen screen;
    std::string problem;
    if (!parse_screen_file(text, args.columns, &screen, &problem)) {
        std::cerr << "screen-svg: " << args.screen_path << ": " << problem << "\n";
        return EXIT_BAD_SCREEN;
    }
    // Opened only once the screen has parsed, because opening empties an existing file.
    std::ofstream out(args.svg_path, std::ios::binary);
    out << render_screen_svg(screen, args.title);
    // Closing writes out what is still buffered, so the test below also catches a failure there.
    out.close();
    if (!out) {
        std::cerr << "screen-svg: cannot write " << args.svg_path << "\n";
        return EXIT_CANNOT_WRITE;
    }
    return 0;
}
