#include "vpc/at_keyboard_bios.h"

namespace vpc {

namespace {

constexpr uint16_t PIC_MASTER_COMMAND_PORT = 0x20;
constexpr uint8_t PIC_END_OF_INTERRUPT = 0x20; // non-specific
constexpr uint32_t VECTOR_BYTES = 4;

// push ax; mov al, 0ADh; out 64h, al; in al, 60h; mov al, 0AEh; out 64h, al;
// mov al, 20h; out 20h, al; pop ax; iret
const uint8_t HANDLER_CODE[] = {0x50,
                                0xB0,
                                sim::KBC_DISABLE_KEYBOARD,
                                0xE6,
                                sim::KBC_COMMAND_PORT,
                                0xE4,
                                sim::KBC_DATA_PORT,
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

} // namespace

AtKeyboardBios::AtKeyboardBios(Guest &guest, AccessMap &access, sim::Machine &machine, bool enabled)
    : guest_(guest), access_(access), machine_(machine), enabled_(enabled) {}

void AtKeyboardBios::install() {
    if (!enabled_) {
        return;
    }
    const uint32_t code = linear(BIOS_SEGMENT, BIOS_KEYBOARD_HANDLER);
    guest_.write(code, HANDLER_CODE, sizeof HANDLER_CODE);
    access_.set(code, sizeof HANDLER_CODE, ACCESS_EXECUTE);
    guest_.write_word(VECTOR_KEYBOARD * VECTOR_BYTES, BIOS_KEYBOARD_HANDLER);
    guest_.write_word(VECTOR_KEYBOARD * VECTOR_BYTES + 2, BIOS_SEGMENT);
}

bool AtKeyboardBios::in_handler() const {
    return guest_.reg(UC_X86_REG_CS) == BIOS_SEGMENT;
}

void AtKeyboardBios::after_port_access(bool write, uint16_t port, uint8_t value) {
    if (!enabled_ || !write || port != sim::KBC_COMMAND_PORT) {
        return;
    }
    const auto &commands = machine_.kbc().commands();
    const bool taken = commands.size() != commands_seen_;
    commands_seen_ = commands.size();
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
    in_service_ = false;
    return true;
}

bool AtKeyboardBios::deliver(uint64_t address) {
    if (!pending_ || machine_.pic().irq_masked(sim::IRQ_KEYBOARD) ||
        (guest_.reg(UC_X86_REG_FLAGS) & FLAG_INTERRUPT) == 0) {
        return false;
    }
    pending_ = false;
    in_service_ = true;
    guest_.pause([this, address] { enter_handler(uint32_t(address)); });
    return true;
}

// As the CPU takes an interrupt between two instructions: FLAGS, CS and IP of the next one.
void AtKeyboardBios::enter_handler(uint32_t next_instruction) {
    const uint16_t cs = guest_.reg(UC_X86_REG_CS);
    const uint16_t flags = guest_.reg(UC_X86_REG_FLAGS);
    guest_.push(flags);
    guest_.push(cs);
    guest_.push(uint16_t(next_instruction - linear(cs, 0)));
    guest_.set_reg(UC_X86_REG_FLAGS, uint16_t(flags & ~(FLAG_INTERRUPT | FLAG_TRAP)));
    guest_.set_reg(UC_X86_REG_CS, guest_.read_word(VECTOR_KEYBOARD * VECTOR_BYTES + 2));
    guest_.set_reg(UC_X86_REG_IP, guest_.read_word(VECTOR_KEYBOARD * VECTOR_BYTES));
}

} // namespace vpc
