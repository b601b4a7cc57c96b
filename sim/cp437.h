// Code page 437, the PC's text-mode character set, as UTF-8 for host renderings.
#ifndef MORVI_SIM_CP437_H
#define MORVI_SIM_CP437_H

#include <cstdint>

namespace sim {

// The glyph of a character code; 0, 32 and 255 (blanks on a PC screen) all give " ".
const char *cp437_glyph(uint8_t code);
bool cp437_is_blank(uint8_t code);

} // namespace sim

#endif
