// The shell's two protocols: its parameters for this image (the command line and standard
// output) and the shell itself (files by name, relative to its current directory).
// References: UEFI Shell Specification, EFI_SHELL_PROTOCOL and EFI_SHELL_PARAMETERS_PROTOCOL.
#include "platform/uefi/uefi.h"

EFI_SHELL_PROTOCOL *uefi_shell;
EFI_SHELL_PARAMETERS_PROTOCOL *uefi_shell_parameters;

namespace {

// The parameters protocol and the file functions used here came with version 2.0.
const UINT32 LOWEST_SHELL_MAJOR_VERSION = 2;

EFI_GUID shell_guid = EFI_SHELL_PROTOCOL_GUID;
EFI_GUID shell_parameters_guid = EFI_SHELL_PARAMETERS_PROTOCOL_GUID;

} // namespace

bool shell_protocols_find(void) {
    void *parameters = nullptr;
    void *shell = nullptr;
    if (EFI_ERROR(uefi_boot->OpenProtocol(uefi_image, &shell_parameters_guid, &parameters,
                                          uefi_image, nullptr, EFI_OPEN_PROTOCOL_GET_PROTOCOL)) ||
        EFI_ERROR(uefi_boot->LocateProtocol(&shell_guid, nullptr, &shell))) {
        return false;
    }
    uefi_shell_parameters = static_cast<EFI_SHELL_PARAMETERS_PROTOCOL *>(parameters);
    uefi_shell = static_cast<EFI_SHELL_PROTOCOL *>(shell);
    return uefi_shell->MajorVersion >= LOWEST_SHELL_MAJOR_VERSION;
}
