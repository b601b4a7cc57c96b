// The SMBIOS operations: the simulated machine's entry point, its one place, and its table.
#include "platform/platform.h"
#include "platform/sim/session.h"

#include <algorithm>

// The caller keeps the position in place: 0 yields the entry point and becomes 1, so the next call
// returns false. On false, bytes is left untouched.
bool smbios_entry_point_next(uint32_t *place, uint8_t *bytes) {
    const sim::SmbiosModel &smbios = sim::Session::current().machine().smbios();
    if (!smbios.present() || *place != 0) {
        return false;
    }
    const std::vector<uint8_t> &entry_point = smbios.entry_point();
    // Zeroes first, so a short entry point has a zero tail; a longer one is cut.
    std::fill_n(bytes, SMBIOS_ENTRY_POINT_BYTES, 0);
    std::copy_n(entry_point.begin(), std::min<size_t>(entry_point.size(), SMBIOS_ENTRY_POINT_BYTES),
                bytes);
    ++*place;
    return true;
}

bool smbios_table_read(uint64_t address, uint8_t *bytes, uint16_t count) {
    return sim::Session::current().machine().smbios().read_table(address, bytes, count);
}
