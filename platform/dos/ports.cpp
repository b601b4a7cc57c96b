/*
 * Forwards the platform's byte port calls to the inline port instructions.
 */
#include "platform/dos/port_io.h"
#include "platform/platform.h"

uint8_t port_read_byte(uint16_t port) {
    return port_in(port);
}

void port_write_byte(uint16_t port, uint8_t value) {
    port_out(port, value);
}
