// TEMPORARY bridge while the network layer is written: weak stand-ins that its own definitions
// replace. Removed once every operation is defined in this folder.
#include "platform/platform.h"

[[gnu::weak]] bool network_mode(void) {
    return false;
}

[[gnu::weak]] void network_timeout_set(uint16_t) {}

[[gnu::weak]] TransferOutcome network_last_transfer(void) {
    return TransferOutcome{TRANSFER_NONE, 0};
}

[[gnu::weak]] bool network_can_upload(void) {
    return false;
}

[[gnu::weak]] bool network_mac_address(uint8_t *) {
    return false;
}

[[gnu::weak]] bool syslog_send(const uint8_t *, const char *, uint16_t) {
    return false;
}

[[gnu::weak]] bool machine_notes_kept(void) {
    return false;
}

[[gnu::weak]] bool machine_note_read(MachineNote *) {
    return false;
}

[[gnu::weak]] bool machine_note_write(const MachineNote *) {
    return false;
}
