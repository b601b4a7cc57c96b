// The simulated 8042 keyboard controller at 0x60/0x64: always ready (status 0x1C) unless a
// kbc-stuck fault holds its input buffer full; it records the commands it takes. Keys typed
// during the flash (config.keys_during_flash) are typed when it takes its first 0xAD: the
// keyboard holds them while its interface is disabled and, once it is enabled, sends them one
// byte at a time through the output buffer, each KBC_KEYBOARD_BYTE_US after 0xAE or after the
// byte before it was read, as a keyboard's serial line does. The pace is one of simulated time,
// which only port accesses and the tool's delays move: a reader that looks once a millisecond
// finds one byte each time, on morvi-sim and on vpc alike.
// References: IBM PC/AT Technical Reference, keyboard controller (8042) section.
#ifndef MORVI_SIM_KBC_MODEL_H
#define MORVI_SIM_KBC_MODEL_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "sim/machine_config.h"
#include "sim/port_bus.h"
#include "sim/virtual_clock.h"

namespace sim {

constexpr uint16_t KBC_DATA_PORT = 0x60;
constexpr uint16_t KBC_COMMAND_PORT = 0x64;

constexpr uint8_t KBC_STATUS_OBF = 0x01;      // output buffer full: a byte waits at 0x60
constexpr uint8_t KBC_STATUS_IBF = 0x02;      // input buffer full: command not yet taken
constexpr uint8_t KBC_STATUS_SYSTEM = 0x04;   // self-test passed
constexpr uint8_t KBC_STATUS_COMMAND = 0x08;  // last write was to the command port
constexpr uint8_t KBC_STATUS_UNLOCKED = 0x10; // keyboard not inhibited by the key lock
constexpr uint8_t KBC_STATUS_IDLE = KBC_STATUS_SYSTEM | KBC_STATUS_COMMAND | KBC_STATUS_UNLOCKED;

constexpr uint8_t KBC_DISABLE_KEYBOARD = 0xAD;
constexpr uint8_t KBC_ENABLE_KEYBOARD = 0xAE;

// What port 0x60 reads before the keyboard sent anything; later, the last byte it sent.
constexpr uint8_t KBC_NO_DATA = 0x00;
// How long the keyboard takes to send one byte once it may (eleven bits at about 12 kHz).
constexpr uint64_t KBC_KEYBOARD_BYTE_US = 900;

class KbcModel : public PortDevice {
  public:
    KbcModel(const MachineConfig &config, const VirtualClock &clock);
    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;
    const std::vector<uint8_t> &commands() const { return commands_; }
    bool keyboard_enabled() const { return keyboard_enabled_; }
    // Commands written while the input buffer showed full; they are not taken.
    uint64_t ignored_writes() const { return ignored_writes_; }
    uint64_t data_writes() const { return data_writes_; }
    // A keyboard byte waits at 0x60 by now (what raises IRQ 1 on a PC).
    bool output_full();
    // Bytes the keyboard still holds, not yet offered.
    size_t keys_held() const { return held_.size(); }
    // Every byte still to come, the one in the output buffer first, as the keyboard sends them
    // once nobody holds it back any more (after the program ended); none is left.
    std::vector<uint8_t> take_remaining();

  private:
    bool stuck() const;
    void catch_up();
    std::vector<uint8_t> commands_;
    bool keyboard_enabled_ = true;
    uint32_t stuck_command_ = 0; // 1-based number of the command never taken; 0: none
    uint64_t ignored_writes_ = 0;
    uint64_t data_writes_ = 0;
    const VirtualClock &clock_;
    std::vector<uint8_t> keys_during_flash_;
    bool keys_typed_ = false;
    std::deque<uint8_t> held_;
    bool output_full_ = false;
    uint8_t output_ = KBC_NO_DATA;
    uint64_t next_byte_us_ = 0; // when the keyboard may offer its next byte
};

} // namespace sim

#endif
