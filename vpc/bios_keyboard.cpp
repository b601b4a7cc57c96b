/*
 * Keeps the keyboard ring in guest memory, not in a copy of its own, so what the program writes to
 * the pointers takes effect at once. Keys enter through store_key(), whether typed ahead, pressed
 * on demand or sent by the interrupt handler, and leave through first_key() and take_key() or
 * through interrupt(). Pointers are checked before a key is read or stored, and a bad one stops
 * the rig. install() must come first, since it writes the ring's bounds that the other methods
 * read back.
 */
#include "vpc/bios_keyboard.h"

#include <cstdio>

#include "sim/kbc_model.h"
#include "vpc/bios_data_area.h"

namespace vpc {

namespace {

constexpr uint16_t KEY_BYTES = 2;
constexpr uint8_t KEY_READ = 0x00;
constexpr uint8_t KEY_CHECK = 0x01;
constexpr uint8_t SCAN_ENTER = 0x1C;
constexpr uint8_t SCAN_ESCAPE = 0x01;
constexpr char ASCII_ENTER = '\r';
constexpr char ASCII_ESCAPE = '\x1b';

// What the BIOS gives for a key: its scan code (set 1) above its ASCII code. Only Enter and Esc
// are told apart by the program; other keys carry scan code 0 here.
uint16_t bios_key(char ascii) {
    // Enter gives 1C0Dh, Esc 011Bh and 'y' 0079h.
    uint8_t scan = ascii == ASCII_ENTER ? SCAN_ENTER : ascii == ASCII_ESCAPE ? SCAN_ESCAPE : 0;
    return uint16_t(scan << 8 | uint8_t(ascii));
}
constexpr uint32_t POINTER_BYTES = 2;

} // namespace

BiosKeyboard::BiosKeyboard(Guest &guest, AccessMap &access, const std::string &typeahead,
                           const std::string &keys_pressed)
    : guest_(guest), access_(access), typeahead_(typeahead), keys_pressed_(keys_pressed) {}

void BiosKeyboard::install() {
    guest_.write_word(bda(BDA_KEYBOARD_HEAD), BDA_KEYBOARD_BUFFER);
    guest_.write_word(bda(BDA_KEYBOARD_TAIL), BDA_KEYBOARD_BUFFER);
    guest_.write_word(bda(BDA_KEYBOARD_START), BDA_KEYBOARD_BUFFER);
    guest_.write_word(bda(BDA_KEYBOARD_END), BDA_KEYBOARD_BUFFER_END);
    // Four bytes from 1Ah cover the head and the tail, which lie side by side. The start and end
    // words get no access here.
    access_.set_bytes(bda(BDA_KEYBOARD_HEAD), 2 * POINTER_BYTES, ACCESS_DATA);
    guest_.write_byte(bda(BDA_BREAK_FLAG), 0);
    access_.set_bytes(bda(BDA_BREAK_FLAG), 1, ACCESS_DATA);
}

void BiosKeyboard::after_port_access(bool write, uint16_t port) {
    // Only the first read of the status port counts; typed_ is set before the keys are stored and
    // is not cleared.
    if (!write && port == sim::KBC_COMMAND_PORT && !typed_) {
        typed_ = true;
        type_ahead();
    }
}

// Steps one word and wraps at the end: 1Eh goes to 20h, but 3Ch goes to 3Eh, which is the end, and
// so back to 1Eh.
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
    // One slot stays unused, because a tail that caught up with the head would look empty; the 16
    // words thus hold at most 15 keys, and a further key changes nothing.
    if (!pointer_valid(tail) || next(tail) == guest_.read_word(bda(BDA_KEYBOARD_HEAD))) {
        return;
    }
    // The key is written before the tail moves past it, so the tail does not cover a slot that is
    // still unfilled.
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
    // A pointer must lie on a word boundary counted from the start and below the end: 1Fh and 3Eh
    // both fail.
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
    // False can mean an empty buffer or a fault, so a caller that must tell them apart checks the
    // guest's outcome. ascii is left as it was in both cases.
    if (!pointer_valid(head) || !pointer_valid(tail) || head == tail) {
        return false;
    }
    ascii = guest_.read_byte(bda(head));
    return true;
}

// Call only when a key is waiting. There is no check here, and on an empty buffer the head would
// pass the tail and old words would read as keys.
void BiosKeyboard::take_key() {
    const uint16_t head = guest_.read_word(bda(BDA_KEYBOARD_HEAD));
    guest_.write_word(bda(BDA_KEYBOARD_HEAD), next(head));
}

bool BiosKeyboard::key_from_buffer_or_pressed(uint16_t &key) {
    uint8_t ascii = 0;
    if (!first_key(ascii)) {
        // The outcome is tested because first_key() also fails on bad pointers, and a stopped rig
        // must not use up a pressed key.
        if (guest_.outcome() != Outcome::Running || keys_taken_ == keys_pressed_.size()) {
            return false;
        }
        store_key(bios_key(keys_pressed_[keys_taken_++]));
    }
    // The inner read gives the head's offset and the outer one the word stored there. The key
    // stays in the buffer until take_key().
    key = guest_.read_word(bda(guest_.read_word(bda(BDA_KEYBOARD_HEAD))));
    return true;
}

void BiosKeyboard::interrupt() {
    const uint8_t function = guest_.reg8(UC_X86_REG_AH);
    uint16_t key = 0;
    if (function == KEY_READ) {
        if (!key_from_buffer_or_pressed(key)) {
            // When the pointers were bad the rig has already stopped with its own message, so the
            // missing key is reported only while it still runs.
            if (guest_.outcome() == Outcome::Running) {
                guest_.fault("the program waits for a key (INT 16h AH=00h) and --keys has none "
                             "left (at " +
                             guest_.where() + ")");
            }
            return;
        }
        take_key();
        guest_.set_reg(UC_X86_REG_AX, key);
    } else if (function == KEY_CHECK) {
        // A check does not remove the key. One taken from the pressed keys is now in the buffer,
        // so the next AH=00h returns that same key and does not use up another.
        const bool waiting = key_from_buffer_or_pressed(key);
        if (waiting) {
            guest_.set_reg(UC_X86_REG_AX, key);
        }
        guest_.set_zero(!waiting);
    } else {
        char text[4];
        std::snprintf(text, sizeof text, "%02X", function);
        guest_.fault(std::string("INT 16h AH=") + text + "h is not modelled (at " + guest_.where() +
                     ")");
    }
}

} // namespace vpc
