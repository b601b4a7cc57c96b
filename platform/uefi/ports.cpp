// References: Intel 64 and IA-32 Architectures Software Developer's Manual (IN, OUT).
#include "platform/platform.h"
#include "platform/uefi/port_io.h"

uint8_t port_read_byte(uint16_t port) {
    return port_in(port);
}

void port_write_byte(uint16_t port, uint8_t value) {
    port_out(port, value);
}
