// The command line from the shell's parameters protocol: each UCS-2 argument becomes the
// core's 8-bit string, characters above 0xFF as "?". The shell's own strings are kept, so that
// the image name reaches the file system exactly as typed.
// References: UEFI Shell Specification, EFI_SHELL_PARAMETERS_PROTOCOL.
#include "platform/uefi/uefi.h"

namespace {

const CHAR16 LARGEST_8_BIT = 0xFF;
const char NOT_8_BIT = '?';

char **converted;
UINTN converted_count;

UINTN length_of(const CHAR16 *text) {
    UINTN length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return length;
}

UINTN length_of_8_bit(const char *text) {
    UINTN length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return length;
}

char narrow(CHAR16 character) {
    return character > LARGEST_8_BIT ? NOT_8_BIT : static_cast<char>(character);
}

} // namespace

// One pool block: the pointer table, then the strings.
bool arguments_convert(int *argc, char ***argv) {
    UINTN count = uefi_shell_parameters->Argc;
    CHAR16 **typed = uefi_shell_parameters->Argv;
    UINTN bytes = (count + 1) * sizeof(char *);
    for (UINTN i = 0; i < count; ++i) {
        bytes += length_of(typed[i]) + 1;
    }
    void *block = nullptr;
    if (EFI_ERROR(uefi_boot->AllocatePool(EfiLoaderData, bytes, &block))) {
        return false;
    }
    converted = static_cast<char **>(block);
    char *next = reinterpret_cast<char *>(converted + count + 1);
    for (UINTN i = 0; i < count; ++i) {
        converted[i] = next;
        for (const CHAR16 *from = typed[i]; *from != 0; ++from) {
            *next++ = narrow(*from);
        }
        *next++ = 0;
    }
    converted[count] = nullptr;
    converted_count = count;
    *argc = static_cast<int>(count);
    *argv = converted;
    return true;
}

// Each character narrows to one, so an offset into the 8-bit form is one into the shell's.
const CHAR16 *argument_as_typed(const char *name) {
    for (UINTN i = 0; i < converted_count; ++i) {
        const char *start = converted[i];
        UINTN length = length_of_8_bit(start);
        if (name >= start && name <= start + length) {
            return uefi_shell_parameters->Argv[i] + (name - start);
        }
    }
    return nullptr;
}

void arguments_free(void) {
    if (converted != nullptr) {
        uefi_boot->FreePool(converted);
        converted = nullptr;
        converted_count = 0;
    }
}
