// Time on the virtual clock: a delay takes exactly its count, a clock read costs what a latched
// PIT read costs the DOS build.
#include "platform/platform.h"
#include "platform/sim/session.h"

void delay_ms(uint16_t count) {
    sim::Session::current().machine().clock().advance_us(count * sim::US_PER_MS);
}

uint32_t clock_ms(void) {
    sim::VirtualClock &clock = sim::Session::current().machine().clock();
    clock.advance_us(sim::CLOCK_READ_US);
    return static_cast<uint32_t>(clock.now_us() / sim::US_PER_MS);
}

// The machine's time of day runs on from --date-time with the virtual clock, as a real-time
// clock runs on while the tool waits.
uint32_t clock_seconds_of_day(void) {
    sim::Session &session = sim::Session::current();
    const sim::ClockDate &date = session.machine().config().date_time;
    const uint64_t start = uint64_t(date.hour) * 3600 + uint64_t(date.minute) * 60 + date.second;
    const uint64_t elapsed = session.machine().clock().now_us() / (sim::US_PER_MS * 1000);
    return static_cast<uint32_t>((start + elapsed) % SECONDS_PER_DAY);
}

void clock_date_time(DateTime *now) {
    const sim::ClockDate &date = sim::Session::current().machine().config().date_time;
    *now = DateTime{date.year, date.month, date.day, date.hour, date.minute, date.second};
}
