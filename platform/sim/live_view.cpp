/*
 * Repaints the simulated screen in place: a frame sends the cursor home and overwrites each row,
 * so the terminal is cleared once, in the constructor. Drawing also sets the time from which tick
 * measures the next interval.
 */
#include "platform/sim/live_view.h"

#include <string>

namespace sim {

namespace {

const char *const CLEAR_SCREEN = "\x1b[2J";
const char *const HOME = "\x1b[H";
const char *const CLEAR_TO_END_OF_LINE = "\x1b[K";

std::string cursor_to(int column, int row) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

} // namespace

LiveView::LiveView(const TextScreen &screen, std::ostream &out, Clock now,
                   std::chrono::milliseconds interval)
    : screen_(screen), out_(out), now_(std::move(now)), interval_(interval) {
    out_ << CLEAR_SCREEN;
    draw();
}

void LiveView::tick() {
    if (now_() - last_ >= interval_) {
        draw();
    }
}

void LiveView::finish() {
    draw();
    // With 25 rows this is row 26, so later terminal output starts under the final frame.
    out_ << cursor_to(1, screen_.rows() + 1);
    out_.flush();
}

void LiveView::draw() {
    out_ << HOME;
    for (int row = 1; row <= screen_.rows(); ++row) {
        out_ << screen_.render_row(row) << CLEAR_TO_END_OF_LINE << "\r\n";
    }
    out_ << cursor_to(screen_.cursor_column(), screen_.cursor_row());
    out_.flush();
    last_ = now_();
    ++frames_;
}

} // namespace sim
