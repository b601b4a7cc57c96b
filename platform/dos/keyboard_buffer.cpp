// The keyboard operations. The BIOS keyboard buffer is empty when its head equals its tail; the
// keyboard interrupt moves the tail and sets the break flag, so those fields are read and
// written with interrupts off.
// A key the tool asks for comes from the BIOS (INT 16h), never through DOS, whose standard input
// may be a file.
// References: IBM PC/AT Technical Reference, BIOS data area (keyboard buffer, break flag); Ralf
// Brown's Interrupt List, memory map of segment 40h and INT 16h functions 00h and 01h.
#include "platform/dos/bios_data_area.h"
#include "platform/dos/far_memory.h"
#include "platform/dos/interrupt_call.h"
#include "platform/dos/interrupt_flag.h"
#include "platform/key_rules.h"
#include "platform/platform.h"

namespace {

const uint16_t BIOS_KEY_READ = 0x0000;  // AH=00h: waits for a key, AL its ASCII code
const uint16_t BIOS_KEY_CHECK = 0x0100; // AH=01h: ZF clear when a key waits
const uint16_t ASCII_MASK = 0x00FF;

bool key_waiting(void) {
    InterruptRegisters registers = interrupt_registers(BIOS_KEY_CHECK);
    keyboard_interrupt(&registers);
    return (registers.flags & FLAGS_ZERO) == 0;
}

void empty_keyboard_buffer(void) {
    uint16_t tail = far_read_word(BIOS_DATA_SEGMENT, BDA_KEYBOARD_TAIL);
    far_write_word(BIOS_DATA_SEGMENT, BDA_KEYBOARD_HEAD, tail);
}

} // namespace

void keyboard_buffer_flush(void) {
    uint16_t flags = interrupts_off();
    empty_keyboard_buffer();
    interrupts_restore(flags);
}

// The core masks IRQ 1 and IRQ 12 itself; under DOS nothing else reads the 8042 meanwhile.
void keyboard_window_open(void) {}
void keyboard_window_close(void) {}

// A Ctrl-Break the BIOS saw sets the break flag, which DOS and COMMAND.COM may act on later.
void keyboard_keys_discard(void) {
    uint16_t flags = interrupts_off();
    empty_keyboard_buffer();
    uint8_t break_flag = far_read_byte(BIOS_DATA_SEGMENT, BDA_BREAK_FLAG);
    far_write_byte(BIOS_DATA_SEGMENT, BDA_BREAK_FLAG,
                   static_cast<uint8_t>(break_flag & ~BDA_BREAK_SEEN));
    interrupts_restore(flags);
}

KeyPressed key_wait(uint32_t most_ms) {
    if (most_ms != KEY_WAIT_FOREVER) {
        for (uint32_t waited = 0; !key_waiting(); ++waited) {
            if (waited == most_ms) {
                return KEY_NONE;
            }
            delay_ms(1);
        }
    }
    InterruptRegisters registers = interrupt_registers(BIOS_KEY_READ);
    keyboard_interrupt(&registers);
    uint8_t ascii = static_cast<uint8_t>(registers.ax & ASCII_MASK);
    return key_of_character(static_cast<char>(ascii));
}

// MORVI.EXE is started by DOS, never in the firmware's place, and does not call this.
void power_off_wait(void) {
    for (;;) {
        asm volatile("sti\n\thlt");
    }
}
