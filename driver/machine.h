// The machine the tool runs on, as its firmware names it in SMBIOS: maker, model and serial
// number, for /I, a job's checks and the record of a run. Reading it touches no port of the 8042
// or the EC.
#ifndef MORVI_DRIVER_MACHINE_H
#define MORVI_DRIVER_MACHINE_H

#include "job/smbios.h"
#include "platform/platform.h"

// The bytes of a table read to find its System Information; a larger table is cut there, which
// the parser's bounds keep safe. Firmware puts type 1 second, after the BIOS Information.
const uint16_t MACHINE_TABLE_MOST = 6144;

// The System Information of the machine's SMBIOS table; false when the machine has none or its
// table is malformed. An SMBIOS 3 entry point is taken before a 2.x one.
bool read_machine(SmbiosSystem *system);

// The machine as one run read it, once, before anything was sent.
struct RunMachine {
    bool read;  // the table was looked for
    bool known; // false: no SMBIOS, or a malformed table
    SmbiosSystem system;
};

// Reads the machine the first time a run asks; a run's checks, summary and record then name the
// one machine the table gave, through one read of it (through the BIOS's block move under DOS).
void machine_read_once(RunMachine &machine);

// A serial number that names no unit: empty, one character repeated, or (ignoring case and
// blanks) one of the placeholders firmware leaves ("To Be Filled By O.E.M.", "Default string",
// ...). Many units of one board would otherwise share one backup name.
bool serial_names_no_unit(const char *serial);

// The text backup = auto makes its name from: the serial number, or when it names no unit the
// last 8 hex digits of the SMBIOS UUID (unless it is all 00 or all FF), else "" (NOSERIAL).
// Into BACKUP_SOURCE_MOST + 1 bytes.
const uint8_t BACKUP_SOURCE_MOST = SMBIOS_TEXT_MOST;
void machine_backup_source(const RunMachine &machine, char *source);

// The record's machine line after "machine: ": "MAKER MODEL serial SERIAL", the serial "(none)"
// when it names no unit, then " uuid UUID" when the table gives one; "unknown (no SMBIOS)".
// Into MACHINE_TEXT_BYTES bytes; also what a record of the same machine holds.
const uint16_t MACHINE_TEXT_BYTES = 3 * (SMBIOS_TEXT_MOST + 1) + 64;
void machine_record_text(const RunMachine &machine, char *text);

// /I's line: "Machine: MAKER MODEL, serial SERIAL", a string the table leaves empty (or
// blank) as "(none)", and so a serial that names no unit; "Machine: unknown (no SMBIOS)" when it
// is not known.
// print is stdout_print, or console_write where the line is for the one at the screen.
typedef void (*LinePrinter)(const char *format, ...);
void print_machine_line(const RunMachine &machine, LinePrinter print = stdout_print);

#endif
