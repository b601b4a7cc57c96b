#include "sim/kbc_model.h"

namespace sim {

KbcModel::KbcModel(const MachineConfig &config) {
    for (const Fault &fault : config.faults) {
        if (fault.kind == FaultKind::KbcStuck &&
            (stuck_command_ == 0 || fault.count < stuck_command_)) {
            stuck_command_ = fault.count;
        }
    }
}

// IBF shows from the moment the stuck command is the next one to be taken.
bool KbcModel::stuck() const {
    return stuck_command_ != 0 && commands_.size() + 1 >= stuck_command_;
}

uint8_t KbcModel::read(uint16_t port) {
    if (port == KBC_DATA_PORT) {
        return KBC_NO_DATA;
    }
    return stuck() ? KBC_STATUS_IDLE | KBC_STATUS_IBF : KBC_STATUS_IDLE;
}

void KbcModel::write(uint16_t port, uint8_t value) {
    if (port == KBC_DATA_PORT) {
        ++data_writes_;
        return;
    }
    if (stuck()) {
        ++ignored_writes_;
        return;
    }
    commands_.push_back(value);
    if (value == KBC_DISABLE_KEYBOARD) {
        keyboard_enabled_ = false;
    } else if (value == KBC_ENABLE_KEYBOARD) {
        keyboard_enabled_ = true;
    }
}

} // namespace sim
