// keyboard_buffer_flush: the BIOS keyboard buffer is empty when its head equals its tail. The
// keyboard interrupt moves the tail, so the two words are read and written with interrupts off.
// References: IBM PC/AT Technical Reference, BIOS data area (keyboard buffer); Ralf Brown's
// Interrupt List, memory map of segment 40h.
#include "platform/dos/bios_data_area.h"
#include "platform/dos/far_memory.h"
#include "platform/dos/interrupt_flag.h"
#include "platform/platform.h"

void keyboard_buffer_flush(void) {
    uint16_t flags = interrupts_off();
    uint16_t tail = far_read_word(BIOS_DATA_SEGMENT, BDA_KEYBOARD_TAIL);
    far_write_word(BIOS_DATA_SEGMENT, BDA_KEYBOARD_HEAD, tail);
    interrupts_restore(flags);
}
