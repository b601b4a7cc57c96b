// --live: the simulated screen drawn in the host terminal with ANSI sequences while the tool
// runs, at most once per interval of host time, and once more at the end.
#ifndef MORVI_PLATFORM_SIM_LIVE_VIEW_H
#define MORVI_PLATFORM_SIM_LIVE_VIEW_H

#include <chrono>
#include <functional>
#include <ostream>

#include "sim/text_screen.h"

namespace sim {

class LiveView {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds DEFAULT_INTERVAL{50};

    LiveView(const TextScreen &screen, std::ostream &out,
             Clock now = std::chrono::steady_clock::now,
             std::chrono::milliseconds interval = DEFAULT_INTERVAL);
    // Draws when the interval has passed since the last drawing.
    void tick();
    // The final frame, then the terminal cursor below the screen.
    void finish();
    int frames() const { return frames_; }

  private:
    void draw();
    const TextScreen &screen_;
    std::ostream &out_;
    Clock now_;
    std::chrono::milliseconds interval_;
    std::chrono::steady_clock::time_point last_;
    int frames_ = 0;
};

} // namespace sim

#endif
