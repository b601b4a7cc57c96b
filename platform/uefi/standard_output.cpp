// stdout_print through the system table's ConOut, which is the shell's console or, when the
// shell redirected standard output, its wrapper that writes into the file (UCS-2 for `>`,
// ASCII for `>a`). Bytes go out as Latin-1, so an image name prints as the 8-bit form of what
// was typed.
//
// While the task priority is raised the text is held back and written once it drops: a write
// into a redirected file is a file-system call, not allowed above TPL_CALLBACK (the FAT
// driver's lock would drop the priority and let the firmware's keyboard poll run), and the
// shell's console layers are no part of what the firmware promises at TPL_NOTIFY. The lines
// held are the few the teardown prints; nothing else moves the cursor before they come out, so
// they land where they would have.
// References: UEFI Specification, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL.OutputString and the table
// of TPL restrictions; UEFI Shell Specification, output redirection.
#include "platform/format.h"
#include "platform/platform.h"
#include "platform/uefi/uefi.h"

#include <stdarg.h>

namespace {

const UINTN HELD_CHARACTERS = 2048;
const char CARRIAGE_RETURN = '\r';
const char LINE_FEED = '\n';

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

} // namespace

// A handle that the shell can describe as a file is a redirection; its console handles are not.
void standard_output_start(void) {
    EFI_FILE_INFO *info = uefi_shell->GetFileInfo(uefi_shell_parameters->StdOut);
    redirected = info != nullptr;
    if (info != nullptr) {
        uefi_boot->FreePool(info);
    }
}

bool standard_output_redirected(void) {
    return redirected;
}

void standard_output_flush(void) {
    if (output.used > 0) {
        output.characters[output.used] = 0;
        console_output(uefi_system->ConOut, output.characters);
        output.used = 0;
    }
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
