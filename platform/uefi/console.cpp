// The console operations through SimpleTextOutput: its cursor is the shared cursor, its mode
// gives the width.
//
// While standard output goes to the console, the screen is the shell's console (the system
// table's ConOut), which standard output writes to as well. When the shell redirects standard
// output it may put a text-output wrapper of its own into the system table for the run (`>`,
// `> NUL`, `>v`): its OutputString writes into the file and its cursor and clear calls do
// nothing; for a pipe it leaves ConOut alone. Either way the rows then go to the firmware's
// own text consoles, the handles that carry a device path next to SimpleTextOutput (the
// graphics console, a serial terminal), so that they show on the screen while the lines go
// where the shell sent them, as under DOS; the lines printed before the first row come there too.
// References: UEFI Specification, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL and LocateHandleBuffer;
// UEFI Shell Specification, output redirection.
#include "platform/format.h"
#include "platform/platform.h"
#include "platform/uefi/uefi.h"

#include <stdarg.h>

namespace {

const UINTN MOST_SCREENS = 4;
const uint8_t FALLBACK_COLUMNS = 80;
const UINTN LEAST_COLUMNS = 40;
const UINTN MOST_COLUMNS = 255; // the core counts columns in 8 bits
const UINTN TEXT_CHUNK = 128;

const char CODE_BELL = 7;
const char CODE_BACKSPACE = 8;
const char CODE_LINE_FEED = 10;
const char CODE_CARRIAGE_RETURN = 13;

EFI_GUID text_output_guid = EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID;
EFI_GUID device_path_guid = EFI_DEVICE_PATH_PROTOCOL_GUID;

struct Screens {
    EFI_SIMPLE_TEXT_OUT_PROTOCOL *outputs[MOST_SCREENS];
    UINTN count;
    uint8_t columns;
    bool rows_begun; // the core has placed text or the cursor itself
};

Screens screens;

struct PendingText {
    CHAR16 characters[TEXT_CHUNK + 1];
    UINTN used;
};

void add_screen(EFI_SIMPLE_TEXT_OUT_PROTOCOL *output) {
    if (screens.count < MOST_SCREENS) {
        screens.outputs[screens.count++] = output;
    }
}

void add_firmware_consoles(void) {
    UINTN count = 0;
    EFI_HANDLE *handles = nullptr;
    if (EFI_ERROR(uefi_boot->LocateHandleBuffer(ByProtocol, &text_output_guid, nullptr, &count,
                                                &handles))) {
        return;
    }
    for (UINTN i = 0; i < count; ++i) {
        void *output = nullptr;
        void *path = nullptr;
        if (!EFI_ERROR(uefi_boot->HandleProtocol(handles[i], &device_path_guid, &path)) &&
            !EFI_ERROR(uefi_boot->HandleProtocol(handles[i], &text_output_guid, &output))) {
            add_screen(static_cast<EFI_SIMPLE_TEXT_OUT_PROTOCOL *>(output));
        }
    }
    uefi_boot->FreePool(handles);
}

// The redirection wrapper passes QueryMode through, so ConOut tells the width either way.
uint8_t columns_of_mode(EFI_SIMPLE_TEXT_OUT_PROTOCOL *output) {
    UINTN columns = 0;
    UINTN rows = 0;
    if (EFI_ERROR(
            output->QueryMode(output, static_cast<UINTN>(output->Mode->Mode), &columns, &rows)) ||
        columns < LEAST_COLUMNS) {
        return FALLBACK_COLUMNS;
    }
    return static_cast<uint8_t>(columns > MOST_COLUMNS ? MOST_COLUMNS : columns);
}

void write_to_screens(const CHAR16 *text) {
    for (UINTN i = 0; i < screens.count; ++i) {
        console_output(screens.outputs[i], text);
    }
}

void write_pending(PendingText *pending) {
    pending->characters[pending->used] = 0;
    write_to_screens(pending->characters);
    pending->used = 0;
}

// Line feed, carriage return and backspace act on the console as they do in DOS text mode;
// there is no bell.
void place_character(char character, void *context) {
    PendingText *pending = static_cast<PendingText *>(context);
    if (character == CODE_BELL) {
        return;
    }
    CHAR16 shown = cp437_to_unicode(static_cast<uint8_t>(character));
    if (character == CODE_BACKSPACE || character == CODE_LINE_FEED ||
        character == CODE_CARRIAGE_RETURN) {
        shown = static_cast<CHAR16>(character);
    }
    pending->characters[pending->used++] = shown;
    if (pending->used == TEXT_CHUNK) {
        write_pending(pending);
    }
}

} // namespace

void screen_start(bool output_redirected) {
    screens.columns = columns_of_mode(uefi_system->ConOut);
    if (output_redirected) {
        add_firmware_consoles();
    } else {
        add_screen(uefi_system->ConOut);
    }
}

void screen_echo(const CHAR16 *text) {
    if (!screens.rows_begun) {
        write_to_screens(text);
    }
}

void console_output(EFI_SIMPLE_TEXT_OUT_PROTOCOL *console, const CHAR16 *text) {
    console->OutputString(console, const_cast<CHAR16 *>(text));
}

void console_clear(void) {
    for (UINTN i = 0; i < screens.count; ++i) {
        screens.outputs[i]->ClearScreen(screens.outputs[i]);
    }
}

void console_goto(uint8_t column, uint8_t row) {
    screens.rows_begun = true;
    for (UINTN i = 0; i < screens.count; ++i) {
        screens.outputs[i]->SetCursorPosition(screens.outputs[i], static_cast<UINTN>(column - 1),
                                              static_cast<UINTN>(row - 1));
    }
}

uint8_t console_columns(void) {
    return screens.columns;
}

void console_write(const char *format, ...) {
    screens.rows_begun = true;
    PendingText pending;
    pending.used = 0;
    va_list arguments;
    va_start(arguments, format);
    format_text(place_character, &pending, format, arguments);
    va_end(arguments);
    if (pending.used > 0) {
        write_pending(&pending);
    }
}
