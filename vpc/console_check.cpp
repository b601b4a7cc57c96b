/*
 * Looks at the first waiting key and removes it only if it is a control key handled here, so
 * ordinary typing stays for the program to read.
 */
#include "vpc/console_check.h"

#include <cstdint>

namespace vpc {

namespace {

constexpr uint8_t KEY_CTRL_C = 0x03;
constexpr uint8_t KEY_CTRL_P = 0x10;
constexpr uint8_t KEY_CTRL_S = 0x13;

} // namespace

ConsoleCheck::ConsoleCheck(BiosKeyboard &keyboard) : keyboard_(keyboard) {}

ConsoleBreak ConsoleCheck::check() {
    uint8_t key = 0;
    if (!keyboard_.first_key(key)) {
        return ConsoleBreak::None;
    }
    if (key == KEY_CTRL_P) {
        keyboard_.take_key();
        printer_echo_ = !printer_echo_;
        return ConsoleBreak::None;
    }
    if (key == KEY_CTRL_C) {
        keyboard_.take_key();
        return ConsoleBreak::CtrlC;
    }
    if (key != KEY_CTRL_S) {
        return ConsoleBreak::None;
    }
    keyboard_.take_key();
    // The key that ends the pause is lost whatever it is, and a ^P here does not toggle the echo.
    // With none waiting, ^S is already gone, so the next check() treats a new key as a first one.
    if (!keyboard_.first_key(key)) {
        return ConsoleBreak::WaitsForKey;
    }
    keyboard_.take_key();
    return key == KEY_CTRL_C ? ConsoleBreak::CtrlC : ConsoleBreak::None;
}

} // namespace vpc
