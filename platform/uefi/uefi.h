// The firmware's tables and the backend's own operations between program start and the
// platform operations. gnu-efi's headers give the types; every call goes through the tables.
// References: UEFI Specification 2.x (boot services, protocols); UEFI Shell Specification 2.x.
#ifndef MORVI_PLATFORM_UEFI_UEFI_H
#define MORVI_PLATFORM_UEFI_UEFI_H

extern "C" {
#include <efi.h>
}

#include <stdint.h>

extern EFI_HANDLE uefi_image;
extern EFI_SYSTEM_TABLE *uefi_system;
extern EFI_BOOT_SERVICES *uefi_boot;
extern EFI_SHELL_PROTOCOL *uefi_shell;
extern EFI_SHELL_PARAMETERS_PROTOCOL *uefi_shell_parameters;

// True when a shell started the program, false when the firmware did (the boot mode).
bool started_by_shell(void);
// Program start, in the order efi_main calls them; each returns false when the firmware lacks
// what it needs.
bool shell_protocols_find(void);
bool clock_start(void);
// Where standard output is redirected, the rows go to the firmware's own consoles.
void screen_start(bool output_redirected);
bool arguments_convert(int *argc, char ***argv);
// The machine's note, read while the variable services are allowed (machine_note.cpp).
void machine_note_load(void);
void standard_output_start(void);
bool standard_output_redirected(void);

// Program end: what the run left open or held is closed or freed; a file the tool created and
// never finished is deleted.
void open_files_close(void);
void arguments_free(void);
void buffers_release(void);

// The image file: read whole into memory while file access is still allowed.
void open_images_load(void);
// The UCS-2 form of an argument as the shell passed it, for a name the core hands back (also
// one that starts inside an argument, as the name of /B:FILE).
const CHAR16 *argument_as_typed(const char *converted);

// While the keyboard interface is disabled the task priority is raised (TPL_NOTIFY); see
// keyboard_guard.cpp. Lowering answers whether it was raised.
void task_priority_raise(void);
bool task_priority_lower(void);
bool task_priority_raised(void);
void keyboard_guard_end(void);

// Standard output: held back while the task priority is raised, written out when it drops.
void standard_output_flush(void);

// Text as the console takes it.
void console_output(EFI_SIMPLE_TEXT_OUT_PROTOCOL *console, const CHAR16 *text);
// A redirected line also to the screen, while no row has been drawn yet.
void screen_echo(const CHAR16 *text);
CHAR16 cp437_to_unicode(uint8_t code);

#endif
