// Standard output: a text stream (LF goes out as CR LF), onto the screen as a terminal shows it
// when it is the console, else kept for the redirect file.
#include "platform/format.h"
#include "platform/platform.h"
#include "platform/sim/session.h"

namespace {

constexpr char CARRIAGE_RETURN = '\r';
constexpr char LINE_FEED = '\n';

void emit(sim::Session &session, char character) {
    if (session.stdout_redirected()) {
        session.append_stdout(character);
    } else {
        session.machine().screen().terminal_put(static_cast<uint8_t>(character));
    }
}

void put_on_stdout(char character, void *context) {
    auto *session = static_cast<sim::Session *>(context);
    if (character == LINE_FEED) {
        emit(*session, CARRIAGE_RETURN);
    }
    emit(*session, character);
}

} // namespace

void stdout_print(const char *format, ...) {
    sim::Session &session = sim::Session::current();
    va_list arguments;
    va_start(arguments, format);
    format_text(put_on_stdout, &session, format, arguments);
    va_end(arguments);
    session.report_progress();
}
