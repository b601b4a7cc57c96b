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

void clock_date_time(DateTime *now) {
    const sim::ClockDate &date = sim::Session::current().machine().config().date_time;
    *now = DateTime{date.year, date.month, date.day, date.hour, date.minute, date.second};
}
