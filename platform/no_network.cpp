// The network and the machine's note, on a backend that has neither (DOS): no name is a
// server's, so nothing is ever fetched, sent or noted.
#include "platform/platform.h"

bool network_mode(void) {
    return false;
}

void network_timeout_set(uint16_t) {}

TransferOutcome network_last_transfer(void) {
    return TransferOutcome{TRANSFER_NONE, 0};
}

bool network_can_upload(void) {
    return false;
}

bool network_mac_address(uint8_t *) {
    return false;
}

bool syslog_send(const uint8_t *, const char *, uint16_t) {
    return false;
}

bool machine_notes_kept(void) {
    return false;
}

bool machine_note_read(MachineNote *) {
    return false;
}

bool machine_note_write(const MachineNote *) {
    return false;
}
