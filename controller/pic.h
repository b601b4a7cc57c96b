// The PC/AT's two 8259A interrupt controllers: their mask registers and the 8042's lines.
// References: Intel 8259A Programmable Interrupt Controller data sheet (OCW1); IBM PC/AT
// Technical Reference, system interrupts.
#ifndef MORVI_CONTROLLER_PIC_H
#define MORVI_CONTROLLER_PIC_H

#include <stdint.h>

// OCW1, the interrupt mask register: a set bit masks that line.
const uint16_t PIC_MASTER_MASK_PORT = 0x21;
const uint16_t PIC_SLAVE_MASK_PORT = 0xA1;

const uint8_t PIC_MASTER_KEYBOARD_LINE = 0x02; // IRQ 1: the 8042's keyboard interrupt
const uint8_t PIC_SLAVE_MOUSE_LINE = 0x10;     // IRQ 12 (slave line 4): the 8042's mouse interrupt

#endif
