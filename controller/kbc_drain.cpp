// References: IBM PC/AT Technical Reference, keyboard controller (8042) status register.
#include "controller/kbc_drain.h"

#include "controller/ec_host_interface.h"
#include "controller/kbc.h"
#include "platform/platform.h"

namespace {

bool kbc_offers_byte(void) {
    return (port_read_byte(KBC_STATUS_PORT) & STATUS_OBF) != 0;
}

} // namespace

void kbc_drain_output(void) {
    for (uint16_t round = 0; round < KBC_DRAIN_ROUNDS; ++round) {
        for (uint16_t taken = 0; taken < KBC_DRAIN_BYTES_PER_ROUND && kbc_offers_byte(); ++taken) {
            // Reading the data port takes the byte out, so the next status test shows whether
            // another one waits.
            port_read_byte(KBC_DATA_PORT);
        }
        // Also runs after an empty round: 100 rounds of 1 ms make up the drain time.
        delay_ms(KBC_DRAIN_ROUND_MS);
    }
}
