#include "sim/kbc_model.h"

namespace sim {

KbcModel::KbcModel(const MachineConfig &config, const VirtualClock &clock)
    : clock_(clock), keys_during_flash_(config.keys_during_flash) {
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

// The keyboard sends only while its interface is enabled, only into an empty output buffer, and
// only once the byte's time has come.
void KbcModel::catch_up() {
    if (keyboard_enabled_ && !output_full_ && !held_.empty() && clock_.now_us() >= next_byte_us_) {
        output_ = held_.front();
        held_.pop_front();
        output_full_ = true;
    }
}

bool KbcModel::output_full() {
    catch_up();
    return output_full_;
}

std::vector<uint8_t> KbcModel::take_remaining() {
    std::vector<uint8_t> bytes;
    if (output_full_) {
        bytes.push_back(output_);
        output_full_ = false;
    }
    bytes.insert(bytes.end(), held_.begin(), held_.end());
    held_.clear();
    return bytes;
}

uint8_t KbcModel::read(uint16_t port) {
    catch_up();
    if (port == KBC_DATA_PORT) {
        if (output_full_) {
            output_full_ = false;
            next_byte_us_ = clock_.now_us() + KBC_KEYBOARD_BYTE_US;
        }
        return output_;
    }
    uint8_t status = stuck() ? KBC_STATUS_IDLE | KBC_STATUS_IBF : KBC_STATUS_IDLE;
    return output_full_ ? uint8_t(status | KBC_STATUS_OBF) : status;
}

void KbcModel::write(uint16_t port, uint8_t value) {
    catch_up(); // a byte whose time came before a command is in the output buffer by then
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
    } else if (value == KBC_ENABLE_KEYBOARD && !keyboard_enabled_) {
        keyboard_enabled_ = true;
        next_byte_us_ = clock_.now_us() + KBC_KEYBOARD_BYTE_US;
    }
}

} // namespace sim
