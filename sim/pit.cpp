#include "sim/pit.h"

namespace sim {

namespace {

constexpr uint64_t US_PER_SECOND = 1000000;

} // namespace

// Mode 3 with an even reload passes zero twice per period: each half takes reload / 2 clocks.
uint16_t Pit::counter() const {
    const uint64_t clocks = clock_.now_us() * PIT_INPUT_HZ / US_PER_SECOND;
    const uint64_t phase = clocks % (reload_ / PIT_MODE3_STEP);
    return static_cast<uint16_t>(reload_ - PIT_MODE3_STEP * phase);
}

uint8_t Pit::read(uint16_t port) {
    if (port != PIT_CHANNEL0_PORT) {
        return OPEN_BUS_VALUE;
    }
    const uint16_t value = latched_ ? latched_value_ : counter();
    const bool high = high_byte_next_;
    high_byte_next_ = !high_byte_next_;
    if (high) {
        latched_ = false;
        return static_cast<uint8_t>(value >> 8);
    }
    return static_cast<uint8_t>(value);
}

void Pit::write(uint16_t port, uint8_t value) {
    if (port != PIT_MODE_PORT || value != PIT_LATCH_CHANNEL0) {
        unsupported_writes_.push_back(PortWrite{port, value});
        return;
    }
    // A second latch before the first was read keeps the first value, as the 8254 does.
    if (!latched_) {
        latched_ = true;
        latched_value_ = counter();
    }
}

} // namespace sim
