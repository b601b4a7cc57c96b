// Port operations: one access on the bound machine's bus per call.
#include "platform/platform.h"
#include "platform/sim/session.h"

uint8_t port_read_byte(uint16_t port) {
    sim::Session &session = sim::Session::current();
    session.count_port_access();
    return session.machine().bus().read(port);
}

void port_write_byte(uint16_t port, uint8_t value) {
    sim::Session &session = sim::Session::current();
    session.count_port_access();
    session.machine().bus().write(port, value);
}
