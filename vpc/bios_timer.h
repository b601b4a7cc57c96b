// The BIOS's count of timer ticks in its data area (a dword at 0040:006C, 1,573,040 a day, and
// the midnight flag at 0040:0070 once it wraps), as the BIOS's IRQ 0 handler keeps it: it starts
// at the time of day the machine's clock gives and goes up 18.2065 times a second of simulated
// time. The rig runs no handler for IRQ 0; it writes the count itself after each port access,
// the only thing that moves the clock. A tick that comes while IRQ 0 is masked at the interrupt
// controller or interrupts are off waits, as the 8259A holds one request: the ticks of a longer
// wait are lost, as on a PC.
// References: IBM PC/AT Technical Reference (BIOS data area, timer interrupt); Intel 8259A data
// sheet (the interrupt request register).
#ifndef MORVI_VPC_BIOS_TIMER_H
#define MORVI_VPC_BIOS_TIMER_H

#include <cstdint>

#include "sim/machine.h"
#include "vpc/guest.h"

namespace vpc {

constexpr uint32_t TICKS_PER_DAY = 1573040; // 0x1800B0, where the BIOS wraps the count

class BiosTimer {
  public:
    BiosTimer(Guest &guest, const sim::Machine &machine);
    // The count for the time of day of the machine's clock, the midnight flag clear.
    void install();
    // After every port access: the ticks that came since the last one.
    void update();

  private:
    void count(uint64_t ticks);
    void write_ticks();

    Guest &guest_;
    const sim::Machine &machine_;
    uint32_t ticks_ = 0;     // what 0040:006C holds
    uint64_t seen_ = 0;      // ticks of the timer since the start, delivered or not
    bool held_back_ = false; // IRQ 0 masked or interrupts off at the last access
    bool request_ = false;   // a tick waits to be taken
};

} // namespace vpc

#endif
