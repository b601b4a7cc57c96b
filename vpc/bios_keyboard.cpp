#include "vpc/bios_keyboard.h"

#include <cstdio>

#include "sim/kbc_model.h"
#include "vpc/bios_data_area.h"

namespace vpc {

namespace {

constexpr uint16_t KEY_BYTES = 2;
constexpr uint32_t POINTER_BYTES = 2;

} // namespace

BiosKeyboard::BiosKeyboard(Guest &guest, AccessMap &access, const std::string &typeahead)
    : guest_(guest), access_(access), typeahead_(typeahead) {}

void BiosKeyboard::install() {
    guest_.write_word(bda(BDA_KEYBOARD_HEAD), BDA_KEYBOARD_BUFFER);
    guest_.write_word(bda(BDA_KEYBOARD_TAIL), BDA_KEYBOARD_BUFFER);
    guest_.write_word(bda(BDA_KEYBOARD_START), BDA_KEYBOARD_BUFFER);
    guest_.write_word(bda(BDA_KEYBOARD_END), BDA_KEYBOARD_BUFFER_END);
    access_.set_bytes(bda(BDA_KEYBOARD_HEAD), 2 * POINTER_BYTES, ACCESS_DATA);
    guest_.write_byte(bda(BDA_BREAK_FLAG), 0);
    access_.set_bytes(bda(BDA_BREAK_FLAG), 1, ACCESS_DATA);
}

void BiosKeyboard::after_port_access(bool write, uint16_t port) {
    if (!write && port == sim::KBC_COMMAND_PORT && !typed_) {
        typed_ = true;
        type_ahead();
    }
}

uint16_t BiosKeyboard::next(uint16_t pointer) const {
    const uint16_t after = uint16_t(pointer + KEY_BYTES);
    return after == guest_.read_word(bda(BDA_KEYBOARD_END))
               ? guest_.read_word(bda(BDA_KEYBOARD_START))
               : after;
}

void BiosKeyboard::type_ahead() {
    for (const char key : typeahead_) {
        store_key(uint8_t(key));
    }
}

void BiosKeyboard::store_key(uint16_t key) {
    const uint16_t tail = guest_.read_word(bda(BDA_KEYBOARD_TAIL));
    if (!pointer_valid(tail) || next(tail) == guest_.read_word(bda(BDA_KEYBOARD_HEAD))) {
        return;
    }
    guest_.write_word(bda(tail), key);
    guest_.write_word(bda(BDA_KEYBOARD_TAIL), next(tail));
}

void BiosKeyboard::empty() {
    const uint16_t start = guest_.read_word(bda(BDA_KEYBOARD_START));
    guest_.write_word(bda(BDA_KEYBOARD_HEAD), start);
    guest_.write_word(bda(BDA_KEYBOARD_TAIL), start);
}

bool BiosKeyboard::pointer_valid(uint16_t pointer) {
    const uint16_t start = guest_.read_word(bda(BDA_KEYBOARD_START));
    const uint16_t end = guest_.read_word(bda(BDA_KEYBOARD_END));
    if (pointer >= start && pointer < end && (pointer - start) % KEY_BYTES == 0) {
        return true;
    }
    char text[8];
    std::snprintf(text, sizeof text, "%04X", pointer);
    guest_.fault(std::string("the keyboard buffer's head or tail holds ") + text +
                 "h, which is not a key's place in the buffer");
    return false;
}

bool BiosKeyboard::first_key(uint8_t &ascii) {
    const uint16_t head = guest_.read_word(bda(BDA_KEYBOARD_HEAD));
    const uint16_t tail = guest_.read_word(bda(BDA_KEYBOARD_TAIL));
    if (!pointer_valid(head) || !pointer_valid(tail) || head == tail) {
        return false;
    }
    ascii = guest_.read_byte(bda(head));
    return true;
}

void BiosKeyboard::take_key() {
    const uint16_t head = guest_.read_word(bda(BDA_KEYBOARD_HEAD));
    guest_.write_word(bda(BDA_KEYBOARD_HEAD), next(head));
}

} // namespace vpc
