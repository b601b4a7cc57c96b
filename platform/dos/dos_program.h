// Start-up and end of the DOS program, called from startup.S and program_start.cpp only.
#ifndef MORVI_PLATFORM_DOS_DOS_PROGRAM_H
#define MORVI_PLATFORM_DOS_DOS_PROGRAM_H

#include <stdint.h>

// Runs the whole program after the start-up code; returns the exit status.
extern "C" int dos_program(uint16_t psp_segment);

void standard_output_start(void);
void standard_output_flush(void);

// DOS 3.1 or later and no Windows; else prints why and gives false.
bool system_checks_pass(void);

void pit_clock_start(void);

void break_handlers_install(void);
void break_handlers_restore(void);

void program_memory_shrink(uint16_t psp_segment);

void open_files_close(void);

const uint8_t MAX_ARGUMENTS = 64;

struct ArgumentList {
    int count;
    char *values[MAX_ARGUMENTS + 1];
};

// Splits the PSP's command tail at blanks and tabs; argument 0 names the program.
void command_tail_split(uint16_t psp_segment, ArgumentList *arguments);

#endif
