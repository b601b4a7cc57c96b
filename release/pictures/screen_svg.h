// A text screen as an SVG picture: light grey on black, one fixed cell per character, so that
// the alignment never depends on the font's own advance.
#ifndef MORVI_RELEASE_PICTURES_SCREEN_SVG_H
#define MORVI_RELEASE_PICTURES_SCREEN_SVG_H

#include "release/pictures/screen_file.h"

#include <string>

// The cell of a VGA text mode at 720x400: 9 by 16 pixels.
const int CELL_WIDTH = 9;
const int CELL_HEIGHT = 16;

// title becomes the picture's <title>, which screen readers and tooltips show.
std::string render_screen_svg(const TextScreen &screen, const std::string &title);

#endif
