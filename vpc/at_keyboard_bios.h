// The keyboard handler of an AT BIOS (INT 09h): on IRQ 1 it disables the keyboard (0xAD), reads
// the scan code, acts on it, enables the keyboard again (0xAE) and ends the interrupt. Its code
// lives in the rig's BIOS area, so its port accesses reach the bus and the trace as the tool's
// do; what it does with the byte the rig does at the handler's INT FEh, as a BIOS does: a key
// that types a character goes into the BIOS keyboard buffer (Ctrl-C as 2E03h), Ctrl-Break
// empties the buffer, sets the break flag, stores 0000h and calls INT 1Bh, and Ctrl-Alt-Del
// resets the machine, which ends the rig.
//
// IRQ 1 is asked for while the 8042 offers a keyboard byte, and once more when the 8042 takes
// the tool's own 0xAD; the rig delivers it as the CPU does once it is unmasked at the master
// interrupt controller and interrupts are on. A tool that leaves IRQ 1 unmasked while the
// keyboard is disabled sees the handler's 0xAE in the middle of its flash; one that unmasks it
// with bytes still to come from the keyboard sees them acted on, during its run or, for what is
// left when it ends, at the prompt.
// References: IBM PC/AT Technical Reference (BIOS keyboard interrupt, 8042, 8259A); Intel 80386
// Programmer's Reference (interrupts in real-address mode).
#ifndef MORVI_VPC_AT_KEYBOARD_BIOS_H
#define MORVI_VPC_AT_KEYBOARD_BIOS_H

#include <cstddef>
#include <cstdint>
#include <functional>

#include "sim/machine.h"
#include "vpc/access_map.h"
#include "vpc/bios_keyboard.h"
#include "vpc/guest.h"

namespace vpc {

constexpr uint16_t BIOS_SEGMENT = 0xF000;
constexpr uint16_t BIOS_KEYBOARD_HANDLER = 0xE987; // where an AT BIOS keeps its INT 09h
constexpr uint8_t VECTOR_KEYBOARD = 0x09;
constexpr uint8_t KEYBOARD_HOOK_INTERRUPT = 0xFE; // in the handler: the rig acts on AL

class AtKeyboardBios {
  public:
    AtKeyboardBios(Guest &guest, AccessMap &access, sim::Machine &machine, BiosKeyboard &keyboard,
                   bool enabled);
    // The handler's code and vector 09h; nothing without --at-keyboard-bios.
    void install();
    // What INT 1Bh does on this machine: DOS's own handler or the program's.
    void set_ctrl_break(std::function<void()> ctrl_break) { ctrl_break_ = std::move(ctrl_break); }
    // Every port access of the program, after the device had it.
    void after_port_access(bool write, uint16_t port, uint8_t value);
    // A write the rig takes itself: the handler's end of interrupt. False for any other.
    bool takes_write(uint16_t port, uint8_t value);
    // At the start of each block of code at address: delivers a pending IRQ 1 when it can be.
    // True when it did, so the block does not run now.
    bool deliver(uint64_t address);
    // True when this interrupt is the handler's own hook, which then acts on the scan code.
    bool takes_interrupt(uint32_t number);
    // After the program ended: what the keyboard still holds reaches the BIOS at DOS's prompt
    // (with IRQ 1 unmasked and the keyboard enabled), as it would on a PC. A Ctrl-Alt-Del among
    // it resets the machine.
    void at_prompt();

  private:
    bool in_handler() const;
    void enter_handler(uint32_t next_instruction);
    void act_on(uint8_t code);
    void act_on_make(uint8_t make, bool extended);
    void ctrl_break();

    Guest &guest_;
    AccessMap &access_;
    sim::Machine &machine_;
    BiosKeyboard &keyboard_;
    bool enabled_;
    std::function<void()> ctrl_break_;
    bool raised_ = false;
    bool pending_ = false;
    bool in_service_ = false;
    size_t commands_seen_ = 0;
    // The BIOS's shift state and whether the last code was the extended prefix.
    bool shift_ = false;
    bool ctrl_ = false;
    bool alt_ = false;
    bool extended_ = false;
};

} // namespace vpc

#endif
