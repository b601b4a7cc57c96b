#include "driver/run_lines.h"

#include "platform/format.h"
#include "platform/platform.h"

#include <stdarg.h>

namespace {

// The outcome, the lines of a restore and of a teardown after it, a warning and the serial line.
const unsigned int HELD_LINES_MOST = 8;
// The longest is /I's machine line: three SMBIOS strings of up to 64 characters.
const unsigned int LINE_BYTES = 256;
const char LINE_FEED = '\n';

struct HeldLine {
    char text[LINE_BYTES]; // with its line end, cut to fit
    bool note;
};

struct RunLines {
    bool holding;
    HeldLine held[HELD_LINES_MOST];
    unsigned int held_count;
    char outcome[LINE_BYTES]; // without its line end
};

RunLines lines;

struct LineWriter {
    char *text;
    unsigned int used;
};

void put_character(char character, void *context) {
    LineWriter &writer = *static_cast<LineWriter *>(context);
    if (writer.used + 1 < LINE_BYTES) {
        writer.text[writer.used++] = character;
    }
}

void keep_outcome(const char *text) {
    unsigned int length = 0;
    for (; text[length] != '\0' && text[length] != LINE_FEED && length + 1 < LINE_BYTES; ++length) {
        lines.outcome[length] = text[length];
    }
    lines.outcome[length] = '\0';
}

[[gnu::noinline]] void line(bool note, const char *format, va_list arguments) {
    // A line that does not fit is printed at once rather than lost.
    if (!lines.holding || lines.held_count == HELD_LINES_MOST) {
        char text[LINE_BYTES];
        LineWriter writer = {text, 0};
        format_text(put_character, &writer, format, arguments);
        text[writer.used] = '\0';
        stdout_print("%s", text);
        if (!note) {
            keep_outcome(text);
        }
        return;
    }
    HeldLine &held = lines.held[lines.held_count++];
    LineWriter writer = {held.text, 0};
    format_text(put_character, &writer, format, arguments);
    held.text[writer.used] = '\0';
    held.note = note;
    if (!note) {
        keep_outcome(held.text);
    }
}

} // namespace

void run_lines_hold(void) {
    lines.holding = true;
}

void run_line(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    line(false, format, arguments);
    va_end(arguments);
}

void run_note(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    line(true, format, arguments);
    va_end(arguments);
}

void run_lines_release(void) {
    for (unsigned int i = 0; i < lines.held_count; ++i) {
        stdout_print("%s", lines.held[i].text);
    }
    lines.held_count = 0;
    lines.holding = false;
}

const char *run_outcome_line(void) {
    return lines.outcome;
}

void run_lines_reset(void) {
    lines = RunLines();
}
