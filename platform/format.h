// Text formatting shared by every backend's console_write and stdout_print.
#ifndef MORVI_PLATFORM_FORMAT_H
#define MORVI_PLATFORM_FORMAT_H

#include <stdarg.h>

typedef void (*FormatSink)(char character, void *context);

// Supports "%s" (string as it stands), "%X" (unsigned 16-bit, upper-case hex, no leading
// zeros), "%c" (low 8 bits of an int) and "%lu" (unsigned long in decimal); "%%" is one "%".
// Any other text, an unknown conversion included, is copied unchanged.
void format_text(FormatSink sink, void *context, const char *format, va_list arguments);

#endif
