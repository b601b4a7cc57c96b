// The machine's identity as its firmware names it: the SMBIOS entry points, which say where the
// structure table lies, and the System Information structure in that table. The platforms find
// an entry point and copy the table into a near array; everything here reads only the bytes it
// is given and treats a malformed table as no SMBIOS.
#ifndef MORVI_JOB_SMBIOS_H
#define MORVI_JOB_SMBIOS_H

#include <stdint.h>

// Characters kept of each string; a longer one is cut there.
const uint8_t SMBIOS_TEXT_MOST = 64;
// Bytes to read at a candidate entry point: the longest either kind may be.
const uint8_t SMBIOS_ENTRY_POINT_MOST = 32;
// Entry points start on this boundary (in F0000h to FFFFFh under DOS).
const uint8_t SMBIOS_ENTRY_POINT_ALIGN = 16;
// The System Information's UUID, and what is kept of the serial number for backup names.
const uint8_t SMBIOS_UUID_BYTES = 16;
const uint8_t SMBIOS_SERIAL_STEM_MOST = 8;

enum SmbiosEntryPoint {
    SMBIOS_ENTRY_POINT_NONE,
    SMBIOS_ENTRY_POINT_32, // "_SM_" with "_DMI_": the table's exact length
    SMBIOS_ENTRY_POINT_64, // "_SM3_": the table's maximum size; it ends at its end-of-table
};

struct SmbiosTablePlace {
    uint64_t address;
    uint32_t length;
};

// The entry point in the count bytes at bytes, checksums included; NONE for anything else, and
// for one whose table is at address 0 or would end past the addresses its kind has (2^32 for
// "_SM_", 2^64 for "_SM3_").
SmbiosEntryPoint smbios_entry_point(const uint8_t *bytes, uint16_t count, SmbiosTablePlace *place);

struct SmbiosSystem {
    char manufacturer[SMBIOS_TEXT_MOST + 1]; // printable ASCII, others as '?', NUL-terminated
    char product[SMBIOS_TEXT_MOST + 1];      // empty where the table names no string
    char serial[SMBIOS_TEXT_MOST + 1];
    // The last SMBIOS_SERIAL_STEM_MOST letters and digits of the whole serial number (not only
    // of the part kept in serial), upper case; empty when it has none.
    char serial_stem[SMBIOS_SERIAL_STEM_MOST + 1];
    // The UUID in the order its text is written: the table stores the first three fields least
    // significant byte first (SMBIOS 2.6 and later), put back here. uuid_given is false, and
    // uuid all zero, when the structure is too short to hold one (SMBIOS 2.0).
    bool uuid_given;
    uint8_t uuid[SMBIOS_UUID_BYTES];
};

// The first System Information (type 1) structure of the table's length bytes. False, with
// *system left as it was, when there is none before the end-of-table structure or the end, or
// when the table up to it is malformed: a structure or its strings past the end, a formatted
// area shorter than its header or than the fields read. Structures after it are not read, so a
// table cut short after it still names the machine.
[[nodiscard]] bool smbios_read_system(const uint8_t *table, uint32_t length, SmbiosSystem *system);

#endif
