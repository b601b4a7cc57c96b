// --live: frames drawn with ANSI sequences, at most once per interval of host time.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "platform/sim/live_view.h"

namespace {

using std::chrono::milliseconds;
using TimePoint = std::chrono::steady_clock::time_point;

// The tests draw a TextScreen through a LiveView into a string stream and compare the ANSI bytes
// and the frame count. Time moves only when a test changes now, which makes the redraw interval
// exact. The clock holds a pointer to its FakeTime, so that object must outlive the view using it.
struct FakeTime {
    TimePoint now{};
    sim::LiveView::Clock clock() {
        return [this] { return now; };
    }
};

TEST(PlatformSimLiveView, DrawsEveryRowAndPlacesTheCursor) {
    sim::TextScreen screen(40, 25, 0x07);
    screen.put_cell(1, 2, 'h', 0x07);
    screen.put_cell(2, 2, 'i', 0x07);
    screen.put_cell(3, 2, 31, 0x07);
    ASSERT_TRUE(screen.set_cursor(5, 3));
    std::ostringstream out;
    FakeTime time;
    sim::LiveView view(screen, out, time.clock());
    const std::string frame = out.str();
    EXPECT_EQ(frame.rfind("\x1b[2J\x1b[H", 0), 0u);
    // Row 1 is blank and gives only an erase and a line end; code 31 in row 2 comes out as ▼.
    EXPECT_NE(frame.find("\x1b[K\r\nhi▼\x1b[K\r\n"), std::string::npos);
    EXPECT_EQ(frame.substr(frame.size() - 6), "\x1b[3;5H");
    EXPECT_EQ(view.frames(), 1);
}

TEST(PlatformSimLiveView, RedrawsOnlyAfterTheInterval) {
    sim::TextScreen screen(80, 25, 0x07);
    std::ostringstream out;
    FakeTime time;
    sim::LiveView view(screen, out, time.clock(), milliseconds(50));
    view.tick();
    time.now += milliseconds(49);
    // 49 ms is still too early; the next millisecond makes 50, and reaching the interval is
    // enough.
    view.tick();
    EXPECT_EQ(view.frames(), 1);
    time.now += milliseconds(1);
    view.tick();
    EXPECT_EQ(view.frames(), 2);
    view.tick();
    EXPECT_EQ(view.frames(), 2);
    view.finish();
    EXPECT_EQ(view.frames(), 3);
    // The last move goes to row 26, just below the 25 screen rows.
    EXPECT_EQ(out.str().substr(out.str().size() - 7), "\x1b[26;1H");
}

} // namespace
