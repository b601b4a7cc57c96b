#include "platform/format.h"

#include "platform/platform.h"

#include <stdint.h>

namespace {

void emit_string(FormatSink sink, void *context, const char *text) {
    while (*text != '\0') {
        sink(*text++, context);
    }
}

void emit_hex16(FormatSink sink, void *context, uint16_t value) {
    static const char DIGITS[] = "0123456789ABCDEF";
    char digits[4];
    int count = 0;
    // Digits come lowest first, so they are stored and then sent backwards: 0x1A0 stores 0, A, 1
    // and sends 1A0, unpadded. Testing after the step gives 0 its one digit.
    do {
        digits[count++] = DIGITS[value & 0xF];
        value = static_cast<uint16_t>(value >> 4);
    } while (value != 0);
    while (count > 0) {
        sink(digits[--count], context);
    }
}

void emit_decimal(FormatSink sink, void *context, unsigned long value) {
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) {
        sink(digits[--count], context);
    }
}

} // namespace

// Out of line: every printer of the core and the backends formats through it, and each inlined
// copy would cost MORVI.EXE its size again.
[[gnu::noinline]] void format_text(FormatSink sink, void *context, const char *format,
                                   va_list arguments) {
    const char *p = format;
    while (*p != '\0') {
        if (*p != '%') {
            sink(*p++, context);
            continue;
        }
        if (p[1] == 's') {
            emit_string(sink, context, va_arg(arguments, const char *));
            p += 2;
        } else if (p[1] == 'X') {
            emit_hex16(sink, context, static_cast<uint16_t>(va_arg(arguments, unsigned int)));
            p += 2;
        } else if (p[1] == 'c') {
            sink(static_cast<char>(va_arg(arguments, int) & 0xFF), context);
            p += 2;
        } else if (p[1] == 'l' && p[2] == 'u') {
            emit_decimal(sink, context, va_arg(arguments, unsigned long));
            p += 3;
        } else if (p[1] == '%') {
            sink('%', context);
            p += 2;
        } else {
            sink(*p++, context);
        }
    }
}
