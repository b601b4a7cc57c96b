/*
 * Holds the two mask bytes, seeded from the machine's configuration, which port writes replace and
 * irq_masked tests.
 */
#include "sim/pic_model.h"

namespace sim {

PicModel::PicModel(const MachineConfig &config)
    : master_mask_(config.pic_master_mask), slave_mask_(config.pic_slave_mask) {}

uint8_t PicModel::read(uint16_t port) {
    // Every port but the slave's falls to the master, so this relies on being attached at the two
    // data ports only.
    return port == PIC_SLAVE_DATA_PORT ? slave_mask_ : master_mask_;
}

void PicModel::write(uint16_t port, uint8_t value) {
    if (port == PIC_SLAVE_DATA_PORT) {
        slave_mask_ = value;
    } else {
        master_mask_ = value;
    }
}

bool PicModel::irq_masked(int irq) const {
    if (irq < 0 || irq >= PIC_IRQ_COUNT) {
        return true;
    }
    const uint8_t mask = irq < PIC_IRQS_PER_CONTROLLER ? master_mask_ : slave_mask_;
    // IRQ 12 is bit 4 of the slave's mask (12 % 8).
    const int bit = irq % PIC_IRQS_PER_CONTROLLER;
    return (mask >> bit & 1) != 0;
}

} // namespace sim
