/*
 * Finds the maker, model and serial number in the machine's SMBIOS table. Both readers take one
 * path: the entry points are searched first, then the table of the 64 kind is read into
 * table_bytes and parsed, and that of the 32 kind only if the first gives nothing. The buffer
 * doubles as the job's text memory, so while a job's text is in use read_machine may overwrite it,
 * and read_machine_beside_job has to be called instead.
 */
#include "driver/machine.h"

#include "driver/messages.h"
#include "job/job_file.h"
#include "platform/platform.h"

namespace {

static_assert(SMBIOS_ENTRY_POINT_BYTES == SMBIOS_ENTRY_POINT_MOST,
              "the platform copies what the parser may read");
// table_names_machine rounds an odd length up by one; with an even bound the result still fits the
// buffer, as 6143 becomes 6144.
static_assert(MACHINE_TABLE_MOST % 2 == 0, "the platform reads tables in words");

// Near memory for the table: the parser reads it byte by byte, which under DOS the far buffers
// could not give it without a call per byte.
uint8_t table_bytes[MACHINE_TABLE_MOST];

static_assert(MACHINE_TABLE_MOST > JOB_TEXT_MOST, "a job's run reads the table beside the job");
const uint16_t TABLE_BESIDE_JOB_MOST = MACHINE_TABLE_MOST - JOB_TEXT_MOST;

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

bool table_names_machine(const SmbiosTablePlace &table, uint16_t most, SmbiosSystem *system) {
    const uint32_t length = table.length < most ? table.length : most;
    // Words are read, so an odd length takes one byte more: 1001 becomes 1002, 1000 stays 1000.
    // The parser is still given the length before rounding.
    const uint16_t even = static_cast<uint16_t>((length + 1) & ~1u);
    return length != 0 && smbios_table_read(table.address, table_bytes, even) &&
           smbios_read_system(table_bytes, length, system);
}

// An empty string counts as blank, since the loop never runs.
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

bool read_machine_within(uint16_t most, SmbiosSystem *system) {
    const EntryPoints found = find_entry_points();
    return (found.found_64 && table_names_machine(found.table_64, most, system)) ||
           (found.found_32 && table_names_machine(found.table_32, most, system));
}

} // namespace

bool read_machine(SmbiosSystem *system) {
    return read_machine_within(MACHINE_TABLE_MOST, system);
}

bool read_machine_beside_job(SmbiosSystem *system) {
    return read_machine_within(TABLE_BESIDE_JOB_MOST, system);
}

char *job_text_memory(void) {
    // The text runs from here to the buffer's last byte: JOB_TEXT_MOST characters, with no room
    // after them for a terminator.
    return reinterpret_cast<char *>(table_bytes + TABLE_BESIDE_JOB_MOST);
}

void print_machine_line(const RunMachine &machine, LinePrinter print) {
    if (!machine.known) {
        print(MACHINE_UNKNOWN_LINE);
        return;
    }
    const SmbiosSystem &system = machine.system;
    print(MACHINE_LINE, shown(system.manufacturer), shown(system.product), shown(system.serial));
}
