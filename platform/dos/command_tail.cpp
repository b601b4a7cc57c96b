// The argument list from the command tail of the program segment prefix: a length byte at 80h,
// the text from 81h, ended by a carriage return.
// References: Ralf Brown's Interrupt List, PSP format.
#include "platform/dos/dos_program.h"
#include "platform/dos/far_memory.h"
#include "platform/platform.h"

namespace {

const uint16_t PSP_TAIL_LENGTH = 0x80;
const uint16_t PSP_TAIL_TEXT = 0x81;
const uint8_t TAIL_MAX_LENGTH = 127;
const char TAIL_END = '\r';

char program_name[] = "MORVI.EXE";
char tail[TAIL_MAX_LENGTH + 1];

bool is_separator(char character) {
    return character == ' ' || character == '\t';
}

void copy_tail(uint16_t psp_segment) {
    uint8_t length = far_read_byte(psp_segment, PSP_TAIL_LENGTH);
    if (length > TAIL_MAX_LENGTH) {
        length = TAIL_MAX_LENGTH;
    }
    uint8_t i = 0;
    for (; i < length; ++i) {
        char character = static_cast<char>(far_read_byte(psp_segment, PSP_TAIL_TEXT + i));
        if (character == TAIL_END) {
            break;
        }
        tail[i] = character;
    }
    tail[i] = '\0';
}

} // namespace

void command_tail_split(uint16_t psp_segment, ArgumentList *arguments) {
    copy_tail(psp_segment);
    arguments->count = 0;
    arguments->values[arguments->count++] = program_name;
    char *p = tail;
    while (*p != '\0') {
        if (is_separator(*p)) {
            *p++ = '\0';
            continue;
        }
        if (arguments->count == MAX_ARGUMENTS) {
            break;
        }
        arguments->values[arguments->count++] = p;
        while (*p != '\0' && !is_separator(*p)) {
            ++p;
        }
    }
    arguments->values[arguments->count] = nullptr;
}

// DOS names never begin with "/": it is the switch character.
bool file_names_may_begin_with_slash(void) {
    return false;
}
