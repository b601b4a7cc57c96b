// The keyboard operations. The BIOS keyboard buffer is empty when its head equals its tail; the
// keyboard interrupt moves the tail and sets the break flag, so those fields are read and
// written with interrupts off.
// References: IBM PC/AT Technical Reference, BIOS data area (keyboard buffer, break flag); Ralf
// Brown's Interrupt List, memory map of segment 40h.
#include "platform/dos/bios_data_area.h"
#include "platform/dos/far_memory.h"
#include "platform/dos/interrupt_flag.h"
#include "platform/platform.h"

namespace {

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
