#include "vpc/bios_keyboard.h"

#include "vpc/bios_data_area.h"

namespace vpc {

namespace {

// BIOS data area offsets (from 0040:0000); the pointers are offsets from 0040:0000 too.
constexpr uint32_t BDA_KEYBOARD_HEAD = 0x1A;
constexpr uint32_t BDA_KEYBOARD_TAIL = 0x1C;
constexpr uint32_t BDA_KEYBOARD_BUFFER = 0x1E;
constexpr uint32_t BDA_KEYBOARD_BUFFER_END = 0x3E;
constexpr uint32_t BDA_KEYBOARD_START = 0x80;
constexpr uint32_t BDA_KEYBOARD_END = 0x82;
constexpr uint32_t POINTER_BYTES = 2;

} // namespace

BiosKeyboard::BiosKeyboard(Guest &guest, AccessMap &access) : guest_(guest), access_(access) {}

void BiosKeyboard::install() {
    guest_.write_word(bda(BDA_KEYBOARD_HEAD), BDA_KEYBOARD_BUFFER);
    guest_.write_word(bda(BDA_KEYBOARD_TAIL), BDA_KEYBOARD_BUFFER);
    guest_.write_word(bda(BDA_KEYBOARD_START), BDA_KEYBOARD_BUFFER);
    guest_.write_word(bda(BDA_KEYBOARD_END), BDA_KEYBOARD_BUFFER_END);
    access_.set_bytes(bda(BDA_KEYBOARD_HEAD), 2 * POINTER_BYTES, ACCESS_DATA);
}

} // namespace vpc
