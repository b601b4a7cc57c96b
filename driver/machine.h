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

// MORVI.EXE has one 64 KiB segment for everything, so the job's text shares the table's near
// memory: it takes the end of it, and a job's run reads the table into what is left, which still
// holds the first structures, where firmware puts type 1.
char *job_text_memory(void); // JOB_TEXT_MOST bytes
bool read_machine_beside_job(SmbiosSystem *system);

// The System Information of the machine's SMBIOS table; false when the machine has none or its
// table is malformed. An SMBIOS 3 entry point is taken before a 2.x one.
bool read_machine(SmbiosSystem *system);

// The machine as one run read it, once, before anything was sent.
struct RunMachine {
    bool known; // false: no SMBIOS, or a malformed table
    SmbiosSystem system;
};

// /I's line: "Machine: MAKER MODEL, serial SERIAL", a string the table leaves empty (or
// blank) as "(none)"; "Machine: unknown (no SMBIOS)" when it is not known.
// print is stdout_print, or console_write where the line is for the one at the screen.
typedef void (*LinePrinter)(const char *format, ...);
void print_machine_line(const RunMachine &machine, LinePrinter print = stdout_print);

#endif
