#include "vpc/at_keyboard_bios.h"

#include <cstdio>
#include <string>

#include "sim/scan_codes.h"
#include "vpc/bios_data_area.h"

namespace vpc {

namespace {

constexpr uint16_t PIC_MASTER_COMMAND_PORT = 0x20;
constexpr uint8_t PIC_END_OF_INTERRUPT = 0x20; // non-specific
constexpr uint32_t VECTOR_BYTES = 4;

// push ax; mov al, 0ADh; out 64h, al; in al, 60h; int 0FEh; mov al, 0AEh; out 64h, al;
// mov al, 20h; out 20h, al; pop ax; iret
const uint8_t HANDLER_CODE[] = {0x50,
                                0xB0,
                                sim::KBC_DISABLE_KEYBOARD,
                                0xE6,
                                sim::KBC_COMMAND_PORT,
                                0xE4,
                                sim::KBC_DATA_PORT,
                                0xCD,
                                KEYBOARD_HOOK_INTERRUPT,
                                0xB0,
                                sim::KBC_ENABLE_KEYBOARD,
                                0xE6,
                                sim::KBC_COMMAND_PORT,
                                0xB0,
                                PIC_END_OF_INTERRUPT,
                                0xE6,
                                PIC_MASTER_COMMAND_PORT,
                                0x58,
                                0xCF};
// Where IP stands once the hook's INT has been taken.
constexpr uint16_t AFTER_HOOK = BIOS_KEYBOARD_HANDLER + 9;

// Keeps the low five bits, so both 'c' (63h) and 'C' (43h) become 03h.
constexpr char CONTROL_LETTERS = 0x1F; // Ctrl with a letter types its control code
constexpr uint16_t BREAK_KEY = 0x0000; // what the BIOS stores for Ctrl-Break

bool is_letter(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

} // namespace

AtKeyboardBios::AtKeyboardBios(Guest &guest, AccessMap &access, sim::Machine &machine,
                               BiosKeyboard &keyboard, bool enabled)
    : guest_(guest), access_(access), machine_(machine), keyboard_(keyboard), enabled_(enabled) {}

void AtKeyboardBios::install() {
    if (!enabled_) {
        return;
    }
    const uint32_t code = linear(BIOS_SEGMENT, BIOS_KEYBOARD_HANDLER);
    guest_.write(code, HANDLER_CODE, sizeof HANDLER_CODE);
    // The BIOS segment stays readable around it: the SMBIOS entry points are searched there.
    access_.add(code, sizeof HANDLER_CODE, ACCESS_EXECUTE);
    guest_.write_word(VECTOR_KEYBOARD * VECTOR_BYTES, BIOS_KEYBOARD_HANDLER);
    guest_.write_word(VECTOR_KEYBOARD * VECTOR_BYTES + 2, BIOS_SEGMENT);
}

// Only the segment is compared, so any code running with CS at F000h counts as the handler.
bool AtKeyboardBios::in_handler() const {
    return guest_.reg(UC_X86_REG_CS) == BIOS_SEGMENT;
}

void AtKeyboardBios::after_port_access(bool write, uint16_t port, uint8_t value) {
    if (!enabled_ || !write || port != sim::KBC_COMMAND_PORT) {
        return;
    }
    const auto &commands = machine_.kbc().commands();
    // The 8042's command list grows only when it accepts a command, so an unchanged size means the
    // write was not taken. The count is brought up to date before the other tests, so that the
    // handler's own commands are not later mistaken for one of the program's.
    const bool taken = commands.size() != commands_seen_;
    commands_seen_ = commands.size();
    // raised_ is not cleared again, so the program's disable command causes at most one extra
    // interrupt in a run.
    if (taken && value == sim::KBC_DISABLE_KEYBOARD && !in_handler() && !raised_) {
        raised_ = true;
        pending_ = true;
    }
}

bool AtKeyboardBios::takes_write(uint16_t port, uint8_t value) {
    if (!enabled_ || port != PIC_MASTER_COMMAND_PORT || value != PIC_END_OF_INTERRUPT ||
        !in_handler() || !in_service_) {
        return false;
    }
    // Only an end of interrupt that follows a delivery is taken; a second one returns false.
    in_service_ = false;
    return true;
}

bool AtKeyboardBios::deliver(uint64_t address) {
    // in_service_ is not looked at here. What keeps the handler from being entered again while it
    // runs is the interrupt flag, which enter_handler() clears and the IRET restores.
    if (!enabled_ || !(pending_ || machine_.kbc().output_full()) ||
        machine_.pic().irq_masked(sim::IRQ_KEYBOARD) ||
        (guest_.reg(UC_X86_REG_FLAGS) & FLAG_INTERRUPT) == 0) {
        return false;
    }
    pending_ = false;
    in_service_ = true;
    // The address is captured by value, so the callback does not depend on this call's frame still
    // existing.
    guest_.pause([this, address] { enter_handler(uint32_t(address)); });
    return true;
}

// As the CPU takes an interrupt between two instructions: FLAGS, CS and IP of the next one.
void AtKeyboardBios::enter_handler(uint32_t next_instruction) {
    const uint16_t cs = guest_.reg(UC_X86_REG_CS);
    const uint16_t flags = guest_.reg(UC_X86_REG_FLAGS);
    // FLAGS, CS, IP is the order IRET expects to undo, and FLAGS is saved before the two bits are
    // cleared so that the return switches them on again.
    guest_.push(flags);
    guest_.push(cs);
    // Turns the linear address back into an offset in CS: with CS 1000h, 10123h gives IP 0123h.
    guest_.push(uint16_t(next_instruction - linear(cs, 0)));
    guest_.set_reg(UC_X86_REG_FLAGS, uint16_t(flags & ~(FLAG_INTERRUPT | FLAG_TRAP)));
    // The vector is read at each delivery, so a handler the program has put there is the one
    // entered.
    guest_.set_reg(UC_X86_REG_CS, guest_.read_word(VECTOR_KEYBOARD * VECTOR_BYTES + 2));
    guest_.set_reg(UC_X86_REG_IP, guest_.read_word(VECTOR_KEYBOARD * VECTOR_BYTES));
}

bool AtKeyboardBios::takes_interrupt(uint32_t number) {
    // Both CS and IP must match (IP is E990h just after the hook), so an INT FEh anywhere else is
    // left to the caller.
    if (!enabled_ || number != KEYBOARD_HOOK_INTERRUPT || !in_handler() ||
        guest_.reg(UC_X86_REG_IP) != AFTER_HOOK) {
        return false;
    }
    act_on(guest_.reg8(UC_X86_REG_AL));
    return true;
}

void AtKeyboardBios::at_prompt() {
    if (!enabled_ || !machine_.kbc().keyboard_enabled() ||
        machine_.pic().irq_masked(sim::IRQ_KEYBOARD)) {
        return;
    }
    // These codes go straight to act_on() without running the handler, so they cause no port
    // accesses.
    for (uint8_t code : machine_.kbc().take_remaining()) {
        act_on(code);
    }
}

void AtKeyboardBios::act_on(uint8_t code) {
    // The prefix only sets a flag, which the next code uses up, even if that code is an overrun.
    if (code == sim::SCAN_EXTENDED) {
        extended_ = true;
        return;
    }
    const bool extended = extended_;
    extended_ = false;
    if (code == sim::SCAN_OVERRUN) {
        return;
    }
    // A release is the make code with the break bit set: 1Dh presses Ctrl and 9Dh releases it.
    const bool released = (code & sim::SCAN_BREAK) != 0;
    const uint8_t make = uint8_t(code & ~sim::SCAN_BREAK);
    if (make == sim::SCAN_CTRL) {
        ctrl_ = !released;
    } else if (make == sim::SCAN_ALT) {
        alt_ = !released;
    } else if ((make == sim::SCAN_LEFT_SHIFT || make == sim::SCAN_RIGHT_SHIFT) && !extended) {
        shift_ = !released;
    } else if (!released) {
        act_on_make(make, extended);
    }
}

void AtKeyboardBios::act_on_make(uint8_t make, bool extended) {
    // Tested before the alt_ check below, which would otherwise drop it. The prefix is ignored, so
    // both Del keys count.
    if (make == sim::SCAN_DELETE && ctrl_ && alt_) {
        char where[16];
        std::snprintf(where, sizeof where, "%04X:%04X", BIOS_SEGMENT, BIOS_KEYBOARD_HANDLER);
        guest_.reset(std::string("Ctrl-Alt-Del reached the BIOS's keyboard handler at ") + where +
                     (guest_.outcome() == Outcome::Exited
                          ? ": the machine was reset at the prompt after the program"
                          : ": the machine was reset in the middle of the program"));
        return;
    }
    // Ctrl-Break arrives as the Scroll Lock code with the prefix, so extended is not tested here
    // either.
    if (make == sim::SCAN_SCROLL_LOCK && ctrl_) {
        return ctrl_break();
    }
    char character = 0;
    if (extended || alt_ || !sim::scan_code_character(make, shift_, character)) {
        return;
    }
    if (ctrl_) {
        if (!is_letter(character)) {
            return;
        }
        character = char(character & CONTROL_LETTERS);
    }
    // Ctrl-C has make code 2Eh and character 03h, which gives 2E03h.
    keyboard_.store_key(uint16_t(make << 8 | uint8_t(character)));
}

// The BIOS empties its buffer, sets the break flag and calls INT 1Bh.
void AtKeyboardBios::ctrl_break() {
    // The buffer is emptied first so that the break word is the only key left in it, and the
    // callback comes last so that it finds the buffer and the flag already set.
    keyboard_.empty();
    guest_.write_byte(bda(BDA_BREAK_FLAG),
                      uint8_t(guest_.read_byte(bda(BDA_BREAK_FLAG)) | BDA_BREAK_SEEN));
    keyboard_.store_key(BREAK_KEY);
    if (ctrl_break_) {
        ctrl_break_();
    }
}

} // namespace vpc
