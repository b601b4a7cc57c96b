#include "driver/machine.h"

#include "driver/messages.h"
#include "job/job_file.h"
#include "platform/format.h"
#include "platform/platform.h"

#include <stdarg.h>

namespace {

static_assert(SMBIOS_ENTRY_POINT_BYTES == SMBIOS_ENTRY_POINT_MOST,
              "the platform copies what the parser may read");
// table_names_machine rounds an odd length up by one; with an even bound the result still fits the
// buffer, as 6143 becomes 6144.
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

bool table_names_machine(const SmbiosTablePlace &table, uint16_t most, SmbiosSystem *system) {
    const uint32_t length = table.length < most ? table.length : most;
    // Words are read, so an odd length takes one byte more: 1001 becomes 1002, 1000 stays 1000.
    // The parser is still given the length before rounding.
    const uint16_t even = static_cast<uint16_t>((length + 1) & ~1u);
    return length != 0 && smbios_table_read(table.address, table_bytes, even) &&
           smbios_read_system(table_bytes, length, system);
}

const char BLANK = ' ';

// SMBIOS strings lose their trailing blanks everywhere: the screen, the record, the checks.
void drop_trailing_blanks(char *text) {
    uint16_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    while (length > 0 && text[length - 1] == BLANK) {
        text[--length] = '\0';
    }
}

char lower_case(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal once case and every blank are left out.
bool same_without_blanks(const char *text, const char *placeholder) {
    for (;;) {
        while (*text == BLANK) {
            ++text;
        }
        while (*placeholder == BLANK) {
            ++placeholder;
        }
        if (*text == '\0' || *placeholder == '\0') {
            return *text == *placeholder;
        }
        if (lower_case(*text) != lower_case(*placeholder)) {
            return false;
        }
        ++text;
        ++placeholder;
    }
}

const char *const PLACEHOLDER_SERIALS[] = {
    "To Be Filled By O.E.M.",
    "Default string",
    "System Serial Number",
    "Chassis Serial Number",
    "Not Specified",
    "Not Applicable",
    "None",
    "N/A",
    "OEM",
    "Serial",
    "0",
    "123456789",
    "0123456789",
};

bool one_character_repeated(const char *text) {
    for (const char *at = text; *at != '\0'; ++at) {
        if (*at != text[0]) {
            return false;
        }
    }
    return true;
}

const uint8_t UUID_BYTES = 16;
const uint8_t UUID_TAIL_DIGITS = 8;
const char HEX_DIGITS[] = "0123456789ABCDEF";

// The UUID as 32 hex digits, in the order the firmware's tools print it; false when the table
// gives none, or one of all 00 or all FF bytes, which names no unit either.
bool uuid_text(const SmbiosSystem &system, char *hex) {
    if (!system.uuid_given) {
        return false;
    }
    bool all_zero = true;
    bool all_ones = true;
    for (uint8_t i = 0; i < UUID_BYTES; ++i) {
        all_zero = all_zero && system.uuid[i] == 0x00;
        all_ones = all_ones && system.uuid[i] == 0xFF;
        hex[2 * i] = HEX_DIGITS[system.uuid[i] >> 4];
        hex[2 * i + 1] = HEX_DIGITS[system.uuid[i] & 0x0F];
    }
    hex[2 * UUID_BYTES] = '\0';
    return !all_zero && !all_ones;
}

struct TextWriter {
    char *text;
    uint16_t used;
    uint16_t size;
};

void put_character(char character, void *context) {
    TextWriter &writer = *static_cast<TextWriter *>(context);
    if (writer.used + 1 < writer.size) {
        writer.text[writer.used++] = character;
        writer.text[writer.used] = '\0';
    }
}

void put_text(TextWriter &writer, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    format_text(put_character, &writer, format, arguments);
    va_end(arguments);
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

} // namespace

bool read_machine(SmbiosSystem *system) {
    const EntryPoints found = find_entry_points();
    if (!(found.found_64 && table_names_machine(found.table_64, MACHINE_TABLE_MOST, system)) &&
        !(found.found_32 && table_names_machine(found.table_32, MACHINE_TABLE_MOST, system))) {
        return false;
    }
    drop_trailing_blanks(system->manufacturer);
    drop_trailing_blanks(system->product);
    drop_trailing_blanks(system->serial);
    return true;
}

void machine_read_once(RunMachine &machine) {
    if (!machine.read) {
        machine.known = read_machine(&machine.system);
        machine.read = true;
    }
}

bool serial_names_no_unit(const char *serial) {
    if (one_character_repeated(serial)) {
        return true; // the empty one too
    }
    for (const char *placeholder : PLACEHOLDER_SERIALS) {
        if (same_without_blanks(serial, placeholder)) {
            return true;
        }
    }
    return false;
}

void machine_backup_source(const RunMachine &machine, char *source) {
    source[0] = '\0';
    if (!machine.known) {
        return;
    }
    const SmbiosSystem &system = machine.system;
    if (!serial_names_no_unit(system.serial)) {
        TextWriter writer = {source, 0, BACKUP_SOURCE_MOST + 1};
        put_text(writer, "%s", system.serial_stem);
        return;
    }
    char hex[2 * UUID_BYTES + 1];
    if (uuid_text(system, hex)) {
        TextWriter writer = {source, 0, BACKUP_SOURCE_MOST + 1};
        put_text(writer, "%s", hex + 2 * UUID_BYTES - UUID_TAIL_DIGITS);
    }
}

void machine_record_text(const RunMachine &machine, char *text) {
    TextWriter writer = {text, 0, MACHINE_TEXT_BYTES};
    text[0] = '\0';
    if (!machine.known) {
        put_text(writer, "unknown (no SMBIOS)");
        return;
    }
    const SmbiosSystem &system = machine.system;
    put_text(writer, "%s %s serial %s", shown(system.manufacturer), shown(system.product),
             serial_names_no_unit(system.serial) ? MACHINE_TEXT_NONE : system.serial);
    char hex[2 * UUID_BYTES + 1];
    if (serial_names_no_unit(system.serial) && uuid_text(system, hex)) {
        put_text(writer, " uuid %s", hex);
    }
}

void print_machine_line(const RunMachine &machine, LinePrinter print) {
    if (!machine.known) {
        print(MACHINE_UNKNOWN_LINE);
        return;
    }
    const SmbiosSystem &system = machine.system;
    print(MACHINE_LINE, shown(system.manufacturer), shown(system.product),
          serial_names_no_unit(system.serial) ? MACHINE_TEXT_NONE : system.serial);
}
