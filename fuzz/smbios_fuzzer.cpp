// The SMBIOS parser over arbitrary bytes: the input is a structure table, and also a candidate
// entry point. Neither may read past the input (ASan guards libFuzzer's exactly sized copy of
// it); a System Information that is found holds printable ASCII only, at most 64 characters a
// string, and a serial stem of at most 8 upper-case letters and digits; an entry point that is
// taken has its anchor, a checksum that sums to zero, and a table that is not at 0 and does not
// end past what its kind addresses.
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

void check_stem(const char *stem) {
    const size_t length = strnlen(stem, SMBIOS_SERIAL_STEM_MOST + 1);
    if (length > SMBIOS_SERIAL_STEM_MOST) {
        fuzz::violated("a serial stem longer than 8 characters");
    }
    for (size_t i = 0; i < length; ++i) {
        const bool letter = stem[i] >= 'A' && stem[i] <= 'Z';
        const bool digit = stem[i] >= '0' && stem[i] <= '9';
        if (!letter && !digit) {
            fuzz::violated("a serial stem with a character that is not a capital or a digit");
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
        if (place.address == 0 || place.address + place.length > 0x100000000ull) {
            fuzz::violated("an _SM_ table at 0 or ending past 4 GiB");
        }
    } else if (kind == SMBIOS_ENTRY_POINT_64) {
        if (std::memcmp(data, "_SM3_", 5) != 0 || !sums_to_zero(data, data[6])) {
            fuzz::violated("an _SM3_ entry point taken without its anchor and checksum");
        }
        const uint64_t length = place.length;
        if (place.address == 0 || (length > 0 && length - 1 > UINT64_MAX - place.address)) {
            fuzz::violated("an _SM3_ table at 0 or ending past 2^64");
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
        check_stem(system.serial_stem);
        if (!system.uuid_given) {
            for (const uint8_t byte : system.uuid) {
                if (byte != 0) {
                    fuzz::violated("no UUID given, but its bytes are not zero");
                }
            }
        }
    }
    check_entry_point(data, size);
    return 0;
}
