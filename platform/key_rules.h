// What a key the tool asked for means, from the character it gives: Enter, Escape, Y or N in
// either case, or any other key. Every backend reads its keys its own way and names them here.
#ifndef MORVI_PLATFORM_KEY_RULES_H
#define MORVI_PLATFORM_KEY_RULES_H

#include "platform/platform.h"

const char KEY_CHARACTER_ENTER = '\r';
const char KEY_CHARACTER_LINE_FEED = '\n'; // a serial terminal's Enter
const char KEY_CHARACTER_ESCAPE = 0x1B;

inline KeyPressed key_of_character(char character) {
    switch (character) {
    case KEY_CHARACTER_ENTER:
    case KEY_CHARACTER_LINE_FEED:
        return KEY_ENTER;
    case KEY_CHARACTER_ESCAPE:
        return KEY_ESCAPE;
    case 'Y':
    case 'y':
        return KEY_YES;
    case 'N':
    case 'n':
        return KEY_NO;
    default:
        return KEY_OTHER;
    }
}

#endif
