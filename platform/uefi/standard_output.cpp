// stdout_print to where the shell sent standard output. On the console it goes through the
// system table's ConOut, as the rows do. Redirected (`>`, `>a`, `> NUL`, `>v`, a pipe) it goes
// through the standard output handle the shell gave this image, which writes into the file
// (UCS-2 for `>`, ASCII for `>a`), the variable or the pipe; ConOut may still be the console
// then (a pipe), or the shell's wrapper of the file. The lines printed before the first row
// is drawn (the banner, the image and the port) go to the screen as well, so that a redirected
// run still shows what it flashes. Bytes go out as Latin-1, so an image name prints as the
// 8-bit form of what was typed.
//
// While the task priority is raised the text is held back and written once it drops: a write
// into a redirected file is a file-system call, not allowed above TPL_CALLBACK (the FAT
// driver's lock would drop the priority and let the firmware's keyboard poll run), and the
// shell's console layers are no part of what the firmware promises at TPL_NOTIFY. The lines
// held are the few the teardown prints; nothing else moves the cursor before they come out, so
// they land where they would have.
// References: UEFI Specification, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL.OutputString and the table
// of TPL restrictions; UEFI Shell Specification, output redirection, pipes and
// EFI_SHELL_PROTOCOL.OpenFileByName, WriteFile.
#include "platform/format.h"
#include "platform/platform.h"
#include "platform/uefi/uefi.h"

#include <stdarg.h>

namespace {

const UINTN HELD_CHARACTERS = 2048;
const char CARRIAGE_RETURN = '\r';
const char LINE_FEED = '\n';
// The name under which the shell opens its own console's standard output.
const CHAR16 SHELL_CONSOLE_OUTPUT[] = {'>', 'o', 0};

struct OutputText {
    CHAR16 characters[HELD_CHARACTERS + 1];
    UINTN used;
};

OutputText output;
bool redirected;

// Beyond what can be held while the priority is raised, text is dropped.
void put_character(char character) {
    if (output.used == HELD_CHARACTERS) {
        if (task_priority_raised()) {
            return;
        }
        standard_output_flush();
    }
    output.characters[output.used++] = static_cast<unsigned char>(character);
}

void put_text_character(char character, void *) {
    if (character == LINE_FEED) {
        put_character(CARRIAGE_RETURN);
    }
    put_character(character);
}

// A shell that does not know the console's name: a handle it can describe as a file is a
// redirection, which misses NUL, a variable and a pipe.
bool console_is_standard_output(void) {
    SHELL_FILE_HANDLE console = nullptr;
    if (EFI_ERROR(
            uefi_shell->OpenFileByName(SHELL_CONSOLE_OUTPUT, &console, EFI_FILE_MODE_WRITE))) {
        EFI_FILE_INFO *info = uefi_shell->GetFileInfo(uefi_shell_parameters->StdOut);
        if (info != nullptr) {
            uefi_boot->FreePool(info);
        }
        return info == nullptr;
    }
    return console == uefi_shell_parameters->StdOut; // the shell's own handle: never closed
}

} // namespace

void standard_output_start(void) {
    redirected = !console_is_standard_output();
}

bool standard_output_redirected(void) {
    return redirected;
}

void standard_output_flush(void) {
    if (output.used == 0) {
        return;
    }
    output.characters[output.used] = 0;
    if (redirected) {
        UINTN bytes = output.used * sizeof(CHAR16);
        uefi_shell->WriteFile(uefi_shell_parameters->StdOut, &bytes, output.characters);
        screen_echo(output.characters);
    } else {
        console_output(uefi_system->ConOut, output.characters);
    }
    output.used = 0;
}

void stdout_print(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    format_text(put_text_character, nullptr, format, arguments);
    va_end(arguments);
    if (!task_priority_raised()) {
        standard_output_flush();
    }
}
