// References: DMTF DSP0134, the SMBIOS reference, version 3.x:
// 5.2 (the 32-bit and 64-bit entry points), 6.1 (structures and their strings), 7.2 (System
// Information, type 1), 7.46 (End-of-Table, type 127).
#include "job/smbios.h"

namespace {

// "_SM_" entry point: offsets and bounds.
const uint8_t ANCHOR_32[] = {'_', 'S', 'M', '_'};
const uint8_t ENTRY_32_LENGTH_AT = 0x05;
const uint8_t ENTRY_32_SHORTEST = 0x1E; // as version 2.1 wrote it by mistake; 0x1F since
const uint8_t INTERMEDIATE_AT = 0x10;
const uint8_t INTERMEDIATE_ANCHOR[] = {'_', 'D', 'M', 'I', '_'};
const uint8_t INTERMEDIATE_BYTES = 0x0F; // the checksum covers 10h to 1Eh
const uint8_t TABLE_32_LENGTH_AT = 0x16;
const uint8_t TABLE_32_ADDRESS_AT = 0x18;

// "_SM3_" entry point.
const uint8_t ANCHOR_64[] = {'_', 'S', 'M', '3', '_'};
const uint8_t ENTRY_64_LENGTH_AT = 0x06;
const uint8_t ENTRY_64_SHORTEST = 0x18;
const uint8_t TABLE_64_MAXIMUM_AT = 0x0C;
const uint8_t TABLE_64_ADDRESS_AT = 0x10;

// Structures.
const uint8_t HEADER_BYTES = 4; // type, length, handle
const uint8_t TYPE_AT = 0;
const uint8_t LENGTH_AT = 1;
const uint8_t TYPE_SYSTEM_INFORMATION = 1;
const uint8_t TYPE_END_OF_TABLE = 127;
const uint8_t SYSTEM_MANUFACTURER_AT = 0x04;
const uint8_t SYSTEM_PRODUCT_AT = 0x05;
const uint8_t SYSTEM_SERIAL_AT = 0x07;
const uint8_t SYSTEM_FIELDS_READ = SYSTEM_SERIAL_AT + 1;
const uint8_t SYSTEM_UUID_AT = 0x08;
const uint8_t SYSTEM_UUID_END = SYSTEM_UUID_AT + SMBIOS_UUID_BYTES;
// The fields stored least significant byte first: time low, time mid, time high and version.
const uint8_t UUID_SWAPPED_FIELDS[] = {4, 2, 2};
const uint8_t NO_STRING = 0;

// The end of the addresses each kind of entry point can give.
const uint64_t TABLE_32_REACH = 0x100000000;

const uint8_t PRINTABLE_FIRST = 0x20;
const uint8_t PRINTABLE_LAST = 0x7E;
const char NOT_PRINTABLE = '?';

bool starts_with(const uint8_t *bytes, const uint8_t *anchor, uint8_t anchor_bytes) {
    for (uint8_t i = 0; i < anchor_bytes; ++i) {
        if (bytes[i] != anchor[i]) {
            return false;
        }
    }
    return true;
}

bool sums_to_zero(const uint8_t *bytes, uint8_t count) {
    uint8_t sum = 0;
    for (uint8_t i = 0; i < count; ++i) {
        sum = static_cast<uint8_t>(sum + bytes[i]);
    }
    return sum == 0;
}

uint32_t little_endian(const uint8_t *bytes, uint8_t count) {
    uint32_t value = 0;
    for (uint8_t i = count; i > 0; --i) {
        value = value << 8 | bytes[i - 1];
    }
    return value;
}

SmbiosEntryPoint entry_point_32(const uint8_t *bytes, uint16_t count, SmbiosTablePlace *place) {
    const uint8_t length = bytes[ENTRY_32_LENGTH_AT];
    if (length < ENTRY_32_SHORTEST || length > SMBIOS_ENTRY_POINT_MOST || length > count ||
        count < INTERMEDIATE_AT + INTERMEDIATE_BYTES || !sums_to_zero(bytes, length) ||
        !starts_with(bytes + INTERMEDIATE_AT, INTERMEDIATE_ANCHOR, sizeof INTERMEDIATE_ANCHOR) ||
        !sums_to_zero(bytes + INTERMEDIATE_AT, INTERMEDIATE_BYTES)) {
        return SMBIOS_ENTRY_POINT_NONE;
    }
    const uint64_t address = little_endian(bytes + TABLE_32_ADDRESS_AT, 4);
    const uint32_t table_length = little_endian(bytes + TABLE_32_LENGTH_AT, 2);
    if (address == 0 || table_length > TABLE_32_REACH - address) {
        return SMBIOS_ENTRY_POINT_NONE;
    }
    place->address = address;
    place->length = table_length;
    return SMBIOS_ENTRY_POINT_32;
}

SmbiosEntryPoint entry_point_64(const uint8_t *bytes, uint16_t count, SmbiosTablePlace *place) {
    const uint8_t length = bytes[ENTRY_64_LENGTH_AT];
    if (length < ENTRY_64_SHORTEST || length > SMBIOS_ENTRY_POINT_MOST || length > count ||
        !sums_to_zero(bytes, length)) {
        return SMBIOS_ENTRY_POINT_NONE;
    }
    const uint64_t address =
        static_cast<uint64_t>(little_endian(bytes + TABLE_64_ADDRESS_AT + 4, 4)) << 32 |
        little_endian(bytes + TABLE_64_ADDRESS_AT, 4);
    const uint32_t maximum = little_endian(bytes + TABLE_64_MAXIMUM_AT, 4);
    // Written as the subtraction, the end cannot wrap.
    if (address == 0 || maximum > UINT64_MAX - address + 1) {
        return SMBIOS_ENTRY_POINT_NONE;
    }
    place->address = address;
    place->length = maximum;
    return SMBIOS_ENTRY_POINT_64;
}

// A structure's strings: each ends with a NUL, the set with one more (two NULs when it is
// empty). The offset of the set's first byte and the one past its end.
struct StringSet {
    uint32_t first;
    uint32_t end;
};

bool find_strings(const uint8_t *table, uint32_t length, uint32_t first, StringSet *set) {
    uint32_t at = first;
    if (at < length && table[at] == 0) {
        ++at; // an empty set: its second NUL follows
    } else {
        while (at < length && !(table[at] == 0 && table[at - 1] == 0)) {
            ++at;
        }
    }
    if (at >= length || table[at] != 0) {
        return false;
    }
    set->first = first;
    set->end = at + 1;
    return true;
}

// Where string number index (from 1) of the set begins; the set's last NUL for NO_STRING and for
// a number past the set's last string, which names nothing.
uint32_t string_start(const uint8_t *table, const StringSet &set, uint8_t index) {
    if (index == NO_STRING) {
        return set.end - 1;
    }
    uint32_t at = set.first;
    for (uint8_t skip = 1; skip < index && at < set.end; ++skip) {
        while (table[at] != 0) {
            ++at;
        }
        ++at;
    }
    return at < set.end ? at : set.end - 1;
}

// String number index of the set, as kept text; empty where it names nothing.
void copy_string(const uint8_t *table, const StringSet &set, uint8_t index, char *text) {
    uint8_t kept = 0;
    for (uint32_t at = string_start(table, set, index);
         at + 1 < set.end && table[at] != 0 && kept < SMBIOS_TEXT_MOST; ++at) {
        const uint8_t c = table[at];
        text[kept++] =
            c >= PRINTABLE_FIRST && c <= PRINTABLE_LAST ? static_cast<char>(c) : NOT_PRINTABLE;
    }
    text[kept] = '\0';
}

bool is_letter_or_digit(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upper_case(uint8_t c) {
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

// The last letters and digits of the whole string, however long it is.
void copy_stem(const uint8_t *table, const StringSet &set, uint8_t index, char *stem) {
    const uint32_t first = string_start(table, set, index);
    uint32_t count = 0;
    for (uint32_t at = first; at + 1 < set.end && table[at] != 0; ++at) {
        count += is_letter_or_digit(table[at]) ? 1 : 0;
    }
    uint32_t skip = count > SMBIOS_SERIAL_STEM_MOST ? count - SMBIOS_SERIAL_STEM_MOST : 0;
    uint8_t kept = 0;
    for (uint32_t at = first; at + 1 < set.end && table[at] != 0; ++at) {
        if (!is_letter_or_digit(table[at])) {
            continue;
        }
        if (skip > 0) {
            --skip;
        } else {
            stem[kept++] = upper_case(table[at]);
        }
    }
    stem[kept] = '\0';
}

void copy_uuid(const uint8_t *fields, uint8_t formatted, SmbiosSystem *system) {
    system->uuid_given = formatted >= SYSTEM_UUID_END;
    for (uint8_t i = 0; i < SMBIOS_UUID_BYTES; ++i) {
        system->uuid[i] = system->uuid_given ? fields[SYSTEM_UUID_AT + i] : 0;
    }
    if (!system->uuid_given) {
        return;
    }
    uint8_t start = 0;
    for (uint8_t field : UUID_SWAPPED_FIELDS) {
        for (uint8_t i = 0; i < field / 2; ++i) {
            const uint8_t low = system->uuid[start + i];
            system->uuid[start + i] = system->uuid[start + field - 1 - i];
            system->uuid[start + field - 1 - i] = low;
        }
        start = static_cast<uint8_t>(start + field);
    }
}

} // namespace

SmbiosEntryPoint smbios_entry_point(const uint8_t *bytes, uint16_t count, SmbiosTablePlace *place) {
    if (count >= sizeof ANCHOR_64 + 2 && starts_with(bytes, ANCHOR_64, sizeof ANCHOR_64)) {
        return entry_point_64(bytes, count, place);
    }
    if (count >= sizeof ANCHOR_32 + 2 && starts_with(bytes, ANCHOR_32, sizeof ANCHOR_32)) {
        return entry_point_32(bytes, count, place);
    }
    return SMBIOS_ENTRY_POINT_NONE;
}

bool smbios_read_system(const uint8_t *table, uint32_t length, SmbiosSystem *system) {
    uint32_t at = 0;
    while (length - at >= HEADER_BYTES) {
        const uint8_t type = table[at + TYPE_AT];
        const uint8_t formatted = table[at + LENGTH_AT];
        if (type == TYPE_END_OF_TABLE) {
            return false;
        }
        if (formatted < HEADER_BYTES || formatted > length - at) {
            return false;
        }
        StringSet set;
        if (!find_strings(table, length, at + formatted, &set)) {
            return false;
        }
        if (type == TYPE_SYSTEM_INFORMATION) {
            if (formatted < SYSTEM_FIELDS_READ) {
                return false;
            }
            const uint8_t *fields = table + at;
            copy_string(table, set, fields[SYSTEM_MANUFACTURER_AT], system->manufacturer);
            copy_string(table, set, fields[SYSTEM_PRODUCT_AT], system->product);
            copy_string(table, set, fields[SYSTEM_SERIAL_AT], system->serial);
            copy_stem(table, set, fields[SYSTEM_SERIAL_AT], system->serial_stem);
            copy_uuid(fields, formatted, system);
            return true;
        }
        at = set.end;
    }
    return false;
}
