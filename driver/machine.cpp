#include "driver/machine.h"

#include "driver/messages.h"
#include "platform/platform.h"

namespace {

static_assert(SMBIOS_ENTRY_POINT_BYTES == SMBIOS_ENTRY_POINT_MOST,
              "the platform copies what the parser may read");
static_assert(MACHINE_TABLE_MOST % 2 == 0, "the platform reads tables in words");

// Near memory for the table: the parser reads it byte by byte, which under DOS the far buffers
// could not give it without a call per byte.
uint8_t table_bytes[MACHINE_TABLE_MOST];

struct EntryPoints {
    bool found_64;
    bool found_32;
    SmbiosTablePlace table_64;
    SmbiosTablePlace table_32;
};

// The first valid entry point of each kind; the platform's places are few and end.
EntryPoints find_entry_points(void) {
    EntryPoints found = {};
    uint8_t bytes[SMBIOS_ENTRY_POINT_BYTES];
    uint32_t place = 0;
    while (smbios_entry_point_next(&place, bytes)) {
        SmbiosTablePlace table;
        switch (smbios_entry_point(bytes, SMBIOS_ENTRY_POINT_BYTES, &table)) {
        case SMBIOS_ENTRY_POINT_64:
            if (!found.found_64) {
                found.table_64 = table;
                found.found_64 = true;
            }
            break;
        case SMBIOS_ENTRY_POINT_32:
            if (!found.found_32) {
                found.table_32 = table;
                found.found_32 = true;
            }
            break;
        case SMBIOS_ENTRY_POINT_NONE:
            break;
        }
    }
    return found;
}

bool table_names_machine(const SmbiosTablePlace &table, SmbiosSystem *system) {
    const uint32_t length = table.length < MACHINE_TABLE_MOST ? table.length : MACHINE_TABLE_MOST;
    const uint16_t even = static_cast<uint16_t>((length + 1) & ~1u);
    return length != 0 && smbios_table_read(table.address, table_bytes, even) &&
           smbios_read_system(table_bytes, length, system);
}

bool is_blank(const char *text) {
    for (; *text != '\0'; ++text) {
        if (*text != ' ') {
            return false;
        }
    }
    return true;
}

const char *shown(const char *text) {
    return is_blank(text) ? MACHINE_TEXT_NONE : text;
}

} // namespace

bool read_machine(SmbiosSystem *system) {
    const EntryPoints found = find_entry_points();
    return (found.found_64 && table_names_machine(found.table_64, system)) ||
           (found.found_32 && table_names_machine(found.table_32, system));
}

void print_machine_line(const RunMachine &machine) {
    if (!machine.known) {
        stdout_print(MACHINE_UNKNOWN_LINE);
        return;
    }
    const SmbiosSystem &system = machine.system;
    stdout_print(MACHINE_LINE, shown(system.manufacturer), shown(system.product),
                 shown(system.serial));
}
