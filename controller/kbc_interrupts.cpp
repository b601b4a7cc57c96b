// References: Intel 8259A Programmable Interrupt Controller data sheet (OCW1).
#include "controller/kbc_interrupts.h"

#include "controller/pic.h"
#include "platform/platform.h"

namespace {

uint8_t master_bits_before;
uint8_t slave_bits_before;

// Returns the earlier value of those bits.
uint8_t set_mask_bits(uint16_t mask_port, uint8_t bits) {
    uint8_t mask = port_read_byte(mask_port);
    port_write_byte(mask_port, static_cast<uint8_t>(mask | bits));
    return static_cast<uint8_t>(mask & bits);
}

// Read, modify, write: a bit that someone else changed meanwhile is kept.
void put_back_mask_bits(uint16_t mask_port, uint8_t bits, uint8_t before) {
    uint8_t mask = port_read_byte(mask_port);
    port_write_byte(mask_port, static_cast<uint8_t>((mask & ~bits) | before));
}

} // namespace

void kbc_interrupts_mask(void) {
    master_bits_before = set_mask_bits(PIC_MASTER_MASK_PORT, PIC_MASTER_KEYBOARD_LINE);
    slave_bits_before = set_mask_bits(PIC_SLAVE_MASK_PORT, PIC_SLAVE_MOUSE_LINE);
}

void kbc_interrupts_restore(void) {
    put_back_mask_bits(PIC_MASTER_MASK_PORT, PIC_MASTER_KEYBOARD_LINE, master_bits_before);
    put_back_mask_bits(PIC_SLAVE_MASK_PORT, PIC_SLAVE_MOUSE_LINE, slave_bits_before);
}

void reset_kbc_interrupts_state(void) {
    master_bits_before = 0;
    slave_bits_before = 0;
}
