#include "vpc/bios_timer.h"

#include "vpc/bios_data_area.h"

namespace vpc {

namespace {

constexpr uint64_t SECONDS_PER_DAY = 86400;
constexpr uint64_t SECONDS_PER_HOUR = 3600;
constexpr uint64_t SECONDS_PER_MINUTE = 60;
constexpr uint64_t US_PER_SECOND = 1000000;
constexpr uint8_t MIDNIGHT_PASSED = 0x01;

// The BIOS leaves channel 0 at 65,536 counts a tick; a program that speeds the timer up calls
// the BIOS's handler at that rate still.
uint64_t ticks_by(uint64_t us) {
    return us * sim::PIT_INPUT_HZ / (uint64_t(sim::PIT_RELOAD) * US_PER_SECOND);
}

} // namespace

BiosTimer::BiosTimer(Guest &guest, const sim::Machine &machine)
    : guest_(guest), machine_(machine) {}

void BiosTimer::install() {
    const sim::ClockDate &time = machine_.config().date_time;
    const uint64_t seconds =
        time.hour * SECONDS_PER_HOUR + time.minute * SECONDS_PER_MINUTE + time.second;
    ticks_ = uint32_t(seconds * TICKS_PER_DAY / SECONDS_PER_DAY);
    write_ticks();
    guest_.write_byte(bda(BDA_MIDNIGHT_FLAG), 0);
    seen_ = ticks_by(machine_.clock().now_us());
}

void BiosTimer::update() {
    const uint64_t total = ticks_by(machine_.clock().now_us());
    const uint64_t fresh = total - seen_;
    seen_ = total;
    if (fresh > 0) {
        if (held_back_) {
            request_ = true;
        } else {
            count(fresh);
        }
    }
    held_back_ = machine_.pic().irq_masked(sim::IRQ_TIMER) ||
                 (guest_.reg(UC_X86_REG_FLAGS) & FLAG_INTERRUPT) == 0;
    if (!held_back_ && request_) {
        request_ = false;
        count(1);
    }
}

void BiosTimer::count(uint64_t ticks) {
    const uint64_t next = ticks_ + ticks;
    if (next >= TICKS_PER_DAY) {
        guest_.write_byte(bda(BDA_MIDNIGHT_FLAG), MIDNIGHT_PASSED);
    }
    ticks_ = uint32_t(next % TICKS_PER_DAY);
    write_ticks();
}

void BiosTimer::write_ticks() {
    guest_.write_word(bda(BDA_TIMER_TICKS), uint16_t(ticks_));
    guest_.write_word(bda(BDA_TIMER_TICKS + 2), uint16_t(ticks_ >> 16));
}

} // namespace vpc
