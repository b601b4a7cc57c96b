// The SMBIOS parser over arbitrary bytes: the input is a structure table, and also a candidate
// entry point. Neither may read past the input (ASan guards libFuzzer's exactly sized copy of
// it); a System Information that is found holds printable ASCII only, at most 64 characters a
// string; an entry point that is taken has its anchor and a checksum that sums to zero.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/port_watch.h"
#include "job/smbios.h"

namespace {

const size_t MAX_INPUT = 65535; // the largest table an _SM_ entry point can give

void check_text(const char *text) {
    const size_t length = strnlen(text, SMBIOS_TEXT_MOST + 1);
    if (length > SMBIOS_TEXT_MOST) {
        fuzz::violated("an SMBIOS string longer than 64 characters");
    }
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < 0x20 || text[i] > 0x7E) {
            fuzz::violated("an SMBIOS string with a character that is not printable ASCII");
        }
    }
}

bool sums_to_zero(const uint8_t *bytes, size_t count) {
    uint8_t sum = 0;
    for (size_t i = 0; i < count; ++i) {
        sum = static_cast<uint8_t>(sum + bytes[i]);
    }
    return sum == 0;
}

void check_entry_point(const uint8_t *data, size_t size) {
    SmbiosTablePlace place;
    const uint16_t count = static_cast<uint16_t>(size);
    const SmbiosEntryPoint kind = smbios_entry_point(data, count, &place);
    if (kind == SMBIOS_ENTRY_POINT_32) {
        if (std::memcmp(data, "_SM_", 4) != 0 || !sums_to_zero(data, data[5]) ||
            std::memcmp(data + 0x10, "_DMI_", 5) != 0 || !sums_to_zero(data + 0x10, 0x0F)) {
            fuzz::violated("an _SM_ entry point taken without its anchors and checksums");
        }
    } else if (kind == SMBIOS_ENTRY_POINT_64) {
        if (std::memcmp(data, "_SM3_", 5) != 0 || !sums_to_zero(data, data[6])) {
            fuzz::violated("an _SM3_ entry point taken without its anchor and checksum");
        }
    } else if (kind != SMBIOS_ENTRY_POINT_NONE) {
        fuzz::violated("an entry point of no known kind");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > MAX_INPUT) {
        return -1;
    }
    SmbiosSystem system;
    std::memset(&system, 0x7F,
                sizeof system); // unprintable, unterminated: a string not written shows
    if (smbios_read_system(data, static_cast<uint32_t>(size), &system)) {
        check_text(system.manufacturer);
        check_text(system.product);
        check_text(system.serial);
    }
    check_entry_point(data, size);
    return 0;
}
