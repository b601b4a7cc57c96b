// PIPECOPY.EFI NAME: reads the shell's standard input to its end and writes every byte into the
// new file NAME, flushed and closed. Exit status 0, or 1 when something failed. Run as the
// second command of a pipe, it keeps what the first wrote for the test to read back.
// References: UEFI Shell Specification, EFI_SHELL_PROTOCOL and EFI_SHELL_PARAMETERS_PROTOCOL.
extern "C" {
#include <efi.h>
}

namespace {

const UINTN CHUNK_BYTES = 4096;
const UINTN NAME_ARGUMENT = 1;
const EFI_STATUS FAILED = 1;

EFI_GUID shell_guid = EFI_SHELL_PROTOCOL_GUID;
EFI_GUID shell_parameters_guid = EFI_SHELL_PARAMETERS_PROTOCOL_GUID;

bool copy(EFI_SHELL_PROTOCOL *shell, SHELL_FILE_HANDLE from, SHELL_FILE_HANDLE to) {
    static UINT8 chunk[CHUNK_BYTES];
    for (;;) {
        UINTN count = CHUNK_BYTES;
        if (EFI_ERROR(shell->ReadFile(from, &count, chunk))) {
            return false;
        }
        if (count == 0) {
            return true;
        }
        UINTN written = count;
        if (EFI_ERROR(shell->WriteFile(to, &written, chunk)) || written != count) {
            return false;
        }
    }
}

} // namespace

extern "C" EFI_STATUS efi_main(EFI_HANDLE image, EFI_SYSTEM_TABLE *system) {
    EFI_BOOT_SERVICES *boot = system->BootServices;
    void *parameters = nullptr;
    void *found = nullptr;
    if (EFI_ERROR(boot->OpenProtocol(image, &shell_parameters_guid, &parameters, image, nullptr,
                                     EFI_OPEN_PROTOCOL_GET_PROTOCOL)) ||
        EFI_ERROR(boot->LocateProtocol(&shell_guid, nullptr, &found))) {
        return FAILED;
    }
    auto *arguments = static_cast<EFI_SHELL_PARAMETERS_PROTOCOL *>(parameters);
    auto *shell = static_cast<EFI_SHELL_PROTOCOL *>(found);
    if (arguments->Argc != NAME_ARGUMENT + 1) {
        return FAILED;
    }
    SHELL_FILE_HANDLE file = nullptr;
    const UINT64 create = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE;
    if (EFI_ERROR(shell->OpenFileByName(arguments->Argv[NAME_ARGUMENT], &file, create))) {
        return FAILED;
    }
    bool copied = copy(shell, arguments->StdIn, file) && !EFI_ERROR(shell->FlushFile(file));
    shell->CloseFile(file);
    return copied ? EFI_SUCCESS : FAILED;
}
