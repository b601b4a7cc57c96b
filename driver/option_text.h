// The interface option as typed on the command line.
#ifndef MORVI_DRIVER_OPTION_TEXT_H
#define MORVI_DRIVER_OPTION_TEXT_H

#include <stdint.h>

// Decimal text to a signed 16-bit number: leading white space, one sign, digits up to the
// first other character, 32-bit wrap, low 16 bits. No digits give 0.
int16_t option_text_value(const char *text);

// The interface option that the text selects: 1 or 2 as typed, 0 for everything else.
int16_t interface_option_from_text(const char *text);

#endif
