// stdout_print through DOS handle 1: written out during each call when it is a character device
// (the console), held back and written at exit when it is redirected to a file.
// References: Ralf Brown's Interrupt List, INT 21h functions 40h and 4400h.
#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_program.h"
#include "platform/format.h"
#include "platform/platform.h"

#include <stdarg.h>

namespace {

const uint16_t OUTPUT_BUFFER_SIZE = 512;
const char CARRIAGE_RETURN = '\r';
const char LINE_FEED = '\n';

struct OutputBuffer {
    char bytes[OUTPUT_BUFFER_SIZE];
    uint16_t used;
};

OutputBuffer output;
bool output_is_device;

void put_byte(char byte) {
    if (output.used == OUTPUT_BUFFER_SIZE) {
        standard_output_flush();
    }
    output.bytes[output.used++] = byte;
}

void put_text_character(char character, void *) {
    if (character == LINE_FEED) {
        put_byte(CARRIAGE_RETURN);
    }
    put_byte(character);
}

} // namespace

void standard_output_start(void) {
    uint16_t info = 0;
    output_is_device =
        dos_device_info(STDOUT_HANDLE, &info) && (info & DEVICE_INFO_CHARACTER_DEVICE) != 0;
}

void standard_output_flush(void) {
    if (output.used > 0) {
        dos_write(STDOUT_HANDLE, output.bytes, output.used);
        output.used = 0;
    }
}

void stdout_print(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    format_text(put_text_character, nullptr, format, arguments);
    va_end(arguments);
    if (output_is_device) {
        standard_output_flush();
    }
}
