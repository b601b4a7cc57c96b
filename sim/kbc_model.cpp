#include "sim/kbc_model.h"

namespace sim {

KbcModel::KbcModel(const MachineConfig &config) : keys_during_flash_(config.keys_during_flash) {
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

// The keyboard sends only while its interface is enabled, and only into an empty output buffer.
void KbcModel::offer_next() {
    if (!keyboard_enabled_ || output_full_ || held_.empty()) {
        return;
    }
    output_ = held_.front();
    held_.pop_front();
    output_full_ = true;
}

uint8_t KbcModel::read(uint16_t port) {
    if (port == KBC_DATA_PORT) {
        const uint8_t value = output_;
        if (output_full_) {
            output_full_ = false;
            offer_next();
        }
        return value;
    }
    uint8_t status = stuck() ? KBC_STATUS_IDLE | KBC_STATUS_IBF : KBC_STATUS_IDLE;
    return output_full_ ? uint8_t(status | KBC_STATUS_OBF) : status;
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
        if (!keys_typed_) {
            keys_typed_ = true;
            held_.assign(keys_during_flash_.begin(), keys_during_flash_.end());
        }
    } else if (value == KBC_ENABLE_KEYBOARD) {
        keyboard_enabled_ = true;
        offer_next();
    }
}

} // namespace sim
