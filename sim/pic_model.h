// The two 8259A interrupt controllers as far as the tool touches them: their data ports, which
// read and write the interrupt mask. Initialisation words and the command ports are not modelled.
// References: Intel 8259A Programmable Interrupt Controller data sheet; IBM PC/AT Technical
// Reference, interrupt controllers.
#ifndef MORVI_SIM_PIC_MODEL_H
#define MORVI_SIM_PIC_MODEL_H

#include <cstdint>

#include "sim/machine_config.h"
#include "sim/port_bus.h"

namespace sim {

constexpr uint16_t PIC_MASTER_DATA_PORT = 0x21; // mask of IRQ 0 to 7
constexpr uint16_t PIC_SLAVE_DATA_PORT = 0xA1;  // mask of IRQ 8 to 15

constexpr int PIC_IRQS_PER_CONTROLLER = 8;
constexpr int PIC_IRQ_COUNT = 2 * PIC_IRQS_PER_CONTROLLER;
constexpr int IRQ_TIMER = 0;    // the 8254's channel 0
constexpr int IRQ_KEYBOARD = 1; // the 8042's keyboard port
constexpr int IRQ_MOUSE = 12;   // the 8042's auxiliary (PS/2 mouse) port

class PicModel : public PortDevice {
  public:
    explicit PicModel(const MachineConfig &config);
    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;
    uint8_t master_mask() const { return master_mask_; }
    uint8_t slave_mask() const { return slave_mask_; }
    // A set mask bit holds the IRQ back; an IRQ outside 0 to 15 counts as masked.
    bool irq_masked(int irq) const;

  private:
    uint8_t master_mask_;
    uint8_t slave_mask_;
};

} // namespace sim

#endif
