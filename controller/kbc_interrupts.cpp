// References: Intel 8259A Programmable Interrupt Controller data sheet (OCW1).
#include "controller/kbc_interrupts.h"

#include "controller/controller_state.h"
#include "controller/pic.h"
#include "platform/platform.h"

namespace {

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
    controller_state.pic_master_bits_before =
        set_mask_bits(PIC_MASTER_MASK_PORT, PIC_MASTER_KEYBOARD_LINE);
    controller_state.pic_slave_bits_before =
        set_mask_bits(PIC_SLAVE_MASK_PORT, PIC_SLAVE_MOUSE_LINE);
}

void kbc_interrupts_restore(void) {
    put_back_mask_bits(PIC_MASTER_MASK_PORT, PIC_MASTER_KEYBOARD_LINE,
                       controller_state.pic_master_bits_before);
    put_back_mask_bits(PIC_SLAVE_MASK_PORT, PIC_SLAVE_MOUSE_LINE,
                       controller_state.pic_slave_bits_before);
}
