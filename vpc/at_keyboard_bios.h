// The keyboard handler of an AT BIOS (INT 09h): on IRQ 1 it disables the keyboard (0xAD), reads
// the scan code, enables the keyboard again (0xAE) and ends the interrupt. Its code lives in the
// rig's BIOS area, so its port accesses reach the bus and the trace as the tool's do. IRQ 1 is
// raised once, when the 8042 takes the tool's own 0xAD, and the rig delivers it as the CPU does
// once it is unmasked at the master interrupt controller and interrupts are on. A tool that
// leaves IRQ 1 unmasked while the keyboard is disabled sees the handler's 0xAE in the middle of
// its flash.
// References: IBM PC/AT Technical Reference (BIOS keyboard interrupt, 8042, 8259A); Intel 80386
// Programmer's Reference (interrupts in real-address mode).
#ifndef MORVI_VPC_AT_KEYBOARD_BIOS_H
#define MORVI_VPC_AT_KEYBOARD_BIOS_H

#include <cstddef>
#include <cstdint>

#include "sim/machine.h"
#include "vpc/access_map.h"
#include "vpc/guest.h"

namespace vpc {

constexpr uint16_t BIOS_SEGMENT = 0xF000;
constexpr uint16_t BIOS_KEYBOARD_HANDLER = 0xE987; // where an AT BIOS keeps its INT 09h
constexpr uint8_t VECTOR_KEYBOARD = 0x09;

class AtKeyboardBios {
  public:
    AtKeyboardBios(Guest &guest, AccessMap &access, sim::Machine &machine, bool enabled);
    // The handler's code and vector 09h; nothing without --at-keyboard-bios.
    void install();
    // Every port access of the program, after the device had it.
    void after_port_access(bool write, uint16_t port, uint8_t value);
    // A write the rig takes itself: the handler's end of interrupt. False for any other.
    bool takes_write(uint16_t port, uint8_t value);
    // At the start of each block of code at address: delivers a pending IRQ 1 when it can be.
    // True when it did, so the block does not run now.
    bool deliver(uint64_t address);

  private:
    bool in_handler() const;
    void enter_handler(uint32_t next_instruction);

    Guest &guest_;
    AccessMap &access_;
    sim::Machine &machine_;
    bool enabled_;
    bool raised_ = false;
    bool pending_ = false;
    bool in_service_ = false;
    size_t commands_seen_ = 0;
};

} // namespace vpc

#endif
