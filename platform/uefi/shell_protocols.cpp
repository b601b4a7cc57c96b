// Who started the program, and the shell's two protocols when it was the shell: its parameters
// for this image (the command line and standard output) and the shell itself (files by name,
// relative to its current directory).
//
// The shell installs its parameters protocol on every image it starts, with at least the
// program's name in Argv, and nothing else installs it: neither the firmware's boot manager nor
// a boot menu that starts us. So the protocol on our own image handle is the one sign of a
// shell; a shell running elsewhere in the machine (found by LocateProtocol) is not, and neither
// is an argument count, which is 1 when MORVI.EFI is typed alone at the prompt. The first
// shell (1.0) installs its own interface protocol instead; it started us too, and is refused.
// References: UEFI Shell Specification, EFI_SHELL_PROTOCOL and EFI_SHELL_PARAMETERS_PROTOCOL;
// EFI 1.10 Shell, SHELL_INTERFACE_PROTOCOL.
#include "platform/uefi/uefi.h"

extern "C" {
#include <efishellintf.h>
}

EFI_SHELL_PROTOCOL *uefi_shell;
EFI_SHELL_PARAMETERS_PROTOCOL *uefi_shell_parameters;

namespace {

// The parameters protocol and the file functions used here came with version 2.0.
const UINT32 LOWEST_SHELL_MAJOR_VERSION = 2;

EFI_GUID shell_guid = EFI_SHELL_PROTOCOL_GUID;
EFI_GUID shell_parameters_guid = EFI_SHELL_PARAMETERS_PROTOCOL_GUID;
EFI_GUID first_shell_guid = SHELL_INTERFACE_PROTOCOL_GUID;

bool on_our_image(EFI_GUID *protocol, void **interface) {
    return !EFI_ERROR(uefi_boot->OpenProtocol(uefi_image, protocol, interface, uefi_image, nullptr,
                                              EFI_OPEN_PROTOCOL_GET_PROTOCOL));
}

} // namespace

bool started_by_shell(void) {
    void *interface = nullptr;
    return on_our_image(&shell_parameters_guid, &interface) ||
           on_our_image(&first_shell_guid, &interface);
}

bool shell_protocols_find(void) {
    void *parameters = nullptr;
    void *shell = nullptr;
    if (!on_our_image(&shell_parameters_guid, &parameters) ||
        EFI_ERROR(uefi_boot->LocateProtocol(&shell_guid, nullptr, &shell))) {
        return false;
    }
    if (static_cast<EFI_SHELL_PROTOCOL *>(shell)->MajorVersion < LOWEST_SHELL_MAJOR_VERSION) {
        return false;
    }
    uefi_shell_parameters = static_cast<EFI_SHELL_PARAMETERS_PROTOCOL *>(parameters);
    uefi_shell = static_cast<EFI_SHELL_PROTOCOL *>(shell);
    return true;
}
