// The console operations: straight into the simulated text screen, in the text attribute.
#include <cstdio>
#include <cstdlib>

#include "platform/format.h"
#include "platform/platform.h"
#include "platform/sim/session.h"

namespace {

// format_text calls this for each character, with the session that console_write passed as
// context. The cast keeps codes above 127 from turning negative where char is signed.
void put_on_console(char character, void *context) {
    auto *session = static_cast<sim::Session *>(context);
    session->machine().screen().console_put(static_cast<uint8_t>(character),
                                            session->text_attribute());
}

} // namespace

void console_clear(void) {
    sim::Session &session = sim::Session::current();
    session.machine().screen().clear(session.text_attribute());
    session.report_progress();
}

void console_goto(uint8_t column, uint8_t row) {
    // A position that set_cursor rejects ends the process, so later text cannot land in the wrong
    // place.
    if (!sim::Session::current().machine().screen().set_cursor(column, row)) {
        std::fprintf(stderr, "platform/sim: console_goto(%u, %u) is off the screen\n",
                     static_cast<unsigned>(column), static_cast<unsigned>(row));
        std::abort();
    }
}

uint8_t console_columns(void) {
    return static_cast<uint8_t>(sim::Session::current().machine().screen().columns());
}

void console_write(const char *format, ...) {
    sim::Session &session = sim::Session::current();
    va_list arguments;
    va_start(arguments, format);
    // The session travels as the context, so it is looked up once per call. Progress is reported
    // after the whole text is out, not for each character.
    format_text(put_on_console, &session, format, arguments);
    va_end(arguments);
    session.report_progress();
}
