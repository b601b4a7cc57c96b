// The BIOS keyboard buffer as the BIOS keeps it in its data area: a ring of 16 words (ASCII in
// the low byte, scan code in the high byte) between a head and a tail pointer, empty when they
// are equal, and the break flag that Ctrl-Break sets. The program may read them and set the
// head and the tail (to empty the buffer) and the break flag (to clear it); nothing else. Keys
// typed ahead arrive at the program's first read of the 8042's status port, while its start-up
// probes run. INT 16h reads and checks the buffer; a key pressed while the program waits for one
// (keys_pressed, --keys) comes when the buffer is empty and the program asks, one per ask.
// References: IBM PC/AT Technical Reference (BIOS data area, keyboard buffer, INT 16h).
#ifndef MORVI_VPC_BIOS_KEYBOARD_H
#define MORVI_VPC_BIOS_KEYBOARD_H

#include <cstdint>
#include <string>

#include "vpc/access_map.h"
#include "vpc/guest.h"

namespace vpc {

class BiosKeyboard {
  public:
    // typeahead: the keys' ASCII codes (scan code 0).
    // keys_pressed: ASCII codes, Enter as 0Dh, Esc as 1Bh.
    BiosKeyboard(Guest &guest, AccessMap &access, const std::string &typeahead,
                 const std::string &keys_pressed);
    // INT 16h AH=00h (waits for a key: none in the buffer and none left to press stops the rig)
    // and AH=01h (ZF clear and AX the key when one waits); other functions are not modelled.
    void interrupt();
    // An empty buffer; call after the BIOS data area is filled.
    void install();
    // Every port access of the program, after the device had it.
    void after_port_access(bool write, uint16_t port);
    // The ASCII code of the key at the head; false when the buffer is empty or the program left
    // its pointers where no BIOS would (the rig then stops).
    bool first_key(uint8_t &ascii);
    // Takes the key at the head out of the buffer.
    void take_key();
    // As the BIOS's INT 09h stores a key (scan code << 8 | ASCII) at the tail; a key that finds
    // the buffer full is lost (the BIOS beeps).
    void store_key(uint16_t key);
    // Head and tail back to the buffer's start, as the BIOS does on Ctrl-Break.
    void empty();

  private:
    void type_ahead();
    bool pointer_valid(uint16_t pointer);
    uint16_t next(uint16_t pointer) const;

    Guest &guest_;
    AccessMap &access_;
    bool key_from_buffer_or_pressed(uint16_t &key);

    std::string typeahead_;
    bool typed_ = false;
    std::string keys_pressed_;
    size_t keys_taken_ = 0;
};

} // namespace vpc

#endif
