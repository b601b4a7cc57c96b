// delay_ms and clock_ms from channel 0 of the 8254, left by the BIOS in mode 3 with the full
// period: the counter steps down by 2 at 1,193,182 Hz and passes zero twice per 65,536 input
// ticks, so it wraps every 27.5 ms. Each read adds the ticks since the previous one; callers
// read at least every few milliseconds, well inside one wrap.
//
// A program that sped the timer up leaves a smaller reload, which the counter cannot tell us:
// the count then restarts below 65,536, and taking the full period for granted would count up
// to 27.5 ms for every much shorter wrap, so every delay and timeout would end early (a healthy
// EC's erase taken for a dead EC). A read that finds the count restarted therefore counts only
// the ticks down to zero, which is never more than passed: the clock may run slow, never fast.
// A reload of 8 or less slows it without limit (a count of 2 reads the same at every latch), so
// a delay also ends after as many latched reads as take its time on the fastest PC.
// clock_seconds_of_day is the BIOS tick count instead, which the timer interrupt keeps while the
// tool waits on other things: the PIT clock counts only while it is read.
// References: Intel 8254 Programmable Interval Timer data sheet; IBM PC/AT Technical Reference;
// Ralf Brown's Interrupt List, INT 21h functions 2Ah and 2Ch, INT 1Ah.
#include "platform/dos/bios_data_area.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_program.h"
#include "platform/dos/far_memory.h"
#include "platform/dos/interrupt_flag.h"
#include "platform/dos/port_io.h"
#include "platform/platform.h"

namespace {

const uint16_t PIT_CHANNEL_0_PORT = 0x40;
const uint16_t PIT_MODE_PORT = 0x43;
const uint8_t PIT_LATCH_CHANNEL_0 = 0x00;
const uint16_t MODE_3_STEP = 2;
const uint32_t PIT_INPUT_HZ = 1193182;
const uint32_t MS_PER_SECOND = 1000;
const uint16_t WHOLE_TICKS_PER_MS = PIT_INPUT_HZ / MS_PER_SECOND;
const uint16_t TICK_THOUSANDTHS_PER_MS = PIT_INPUT_HZ % MS_PER_SECOND;
// A latched read is three port accesses, each about 1 us or more on the ISA or LPC bus.
const uint32_t US_PER_MS = 1000;
const uint32_t LEAST_US_PER_LATCHED_READ = 3;

uint16_t last_count;
uint32_t elapsed_ms;
uint32_t tick_remainder; // in thousandths of a tick, below PIT_INPUT_HZ

// The latch freezes the count, read low byte first; no interrupt may read the timer between.
uint16_t read_counter(void) {
    uint16_t flags = interrupts_off();
    port_out(PIT_MODE_PORT, PIT_LATCH_CHANNEL_0);
    uint8_t low = port_in(PIT_CHANNEL_0_PORT);
    uint8_t high = port_in(PIT_CHANNEL_0_PORT);
    interrupts_restore(flags);
    return static_cast<uint16_t>(high << 8 | low);
}

uint16_t advance(void) {
    uint16_t count = read_counter();
    uint16_t down = count <= last_count ? static_cast<uint16_t>(last_count - count) : last_count;
    uint16_t ticks = static_cast<uint16_t>(down / MODE_3_STEP);
    last_count = count;
    tick_remainder += static_cast<uint32_t>(ticks) * MS_PER_SECOND;
    elapsed_ms += tick_remainder / PIT_INPUT_HZ;
    tick_remainder %= PIT_INPUT_HZ;
    return ticks;
}

uint32_t ticks_for_ms(uint16_t count) {
    return static_cast<uint32_t>(count) * WHOLE_TICKS_PER_MS +
           static_cast<uint32_t>(count) * TICK_THOUSANDTHS_PER_MS / MS_PER_SECOND;
}

// Rounded up, so the reads take at least the delay.
uint32_t latched_reads_for_ms(uint16_t count) {
    return (static_cast<uint32_t>(count) * US_PER_MS + LEAST_US_PER_LATCHED_READ - 1) /
           LEAST_US_PER_LATCHED_READ;
}

} // namespace

void pit_clock_start(void) {
    last_count = read_counter();
}

uint32_t clock_ms(void) {
    advance();
    return elapsed_ms;
}

// The first read only catches up: the time since the last read is no part of this wait. The
// clock decides while it runs; the count of reads is the backstop.
void delay_ms(uint16_t count) {
    uint32_t wanted = ticks_for_ms(count);
    uint32_t reads_left = latched_reads_for_ms(count);
    advance();
    uint32_t passed = 0;
    for (; passed < wanted && reads_left != 0; --reads_left) {
        passed += advance();
    }
}

// The date and time of day are DOS's, which keeps them from the BIOS tick count.
void clock_date_time(DateTime *now) {
    dos_date_time(&now->year, &now->month, &now->day, &now->hour, &now->minute, &now->second);
}

namespace {

// 1,573,040 ticks a day in 86,400 seconds, both divided by 80, so 32 bits hold the product.
const uint32_t TICKS_PER_DAY_PART = 19663;
const uint32_t SECONDS_PER_DAY_PART = 1080;
const uint16_t WORD_SHIFT = 16;

} // namespace

uint32_t clock_seconds_of_day(void) {
    const uint16_t flags = interrupts_off();
    const uint16_t low = far_read_word(BIOS_DATA_SEGMENT, BDA_TIMER_TICKS);
    const uint16_t high = far_read_word(BIOS_DATA_SEGMENT, BDA_TIMER_TICKS + 2);
    interrupts_restore(flags);
    const uint32_t ticks = static_cast<uint32_t>(high) << WORD_SHIFT | low;
    const uint32_t seconds = ticks * SECONDS_PER_DAY_PART / TICKS_PER_DAY_PART;
    return seconds < SECONDS_PER_DAY ? seconds : SECONDS_PER_DAY - 1;
}
