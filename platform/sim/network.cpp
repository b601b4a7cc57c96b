// The network and the machine's note of a simulated PC, as the tests set them up in its config
// (MachineConfig::network_folder, note_path, syslog_path); without them the PC has neither.
#include "platform/platform.h"
#include "platform/sim/session.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

const sim::MachineConfig &config(void) {
    return sim::Session::current().machine().config();
}

} // namespace

bool network_mode(void) {
    return sim::Session::current().server().network();
}

void network_timeout_set(uint16_t) {}

TransferOutcome network_last_transfer(void) {
    return sim::Session::current().server().last();
}

bool network_can_upload(void) {
    return network_mode() && config().network_http;
}

bool network_mac_address(uint8_t mac[MAC_ADDRESS_BYTES]) {
    if (!network_mode()) {
        return false;
    }
    std::memcpy(mac, sim::NETWORK_MAC_ADDRESS, MAC_ADDRESS_BYTES);
    return true;
}

bool syslog_send(const uint8_t *, const char *text, uint16_t count) {
    if (config().syslog_path.empty()) {
        return false;
    }
    std::ofstream log(config().syslog_path, std::ios::binary | std::ios::app);
    log.write(text, count);
    log.put('\n');
    return static_cast<bool>(log);
}

bool machine_notes_kept(void) {
    return !config().note_path.empty();
}

// The note as the host holds it: its bytes as the struct lays them out, which only this
// program reads back.
bool machine_note_read(MachineNote *note) {
    std::ifstream file(config().note_path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>()};
    if (!machine_notes_kept() || bytes.size() != sizeof *note) {
        return false;
    }
    std::memcpy(note, bytes.data(), sizeof *note);
    return true;
}

bool machine_note_write(const MachineNote *note) {
    if (!machine_notes_kept() || config().note_write_fails) {
        return false;
    }
    std::ofstream file(config().note_path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(note), sizeof *note);
    return static_cast<bool>(file);
}
