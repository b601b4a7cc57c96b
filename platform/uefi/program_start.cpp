// efi_main, called by gnu-efi's start-up code once the image is relocated: the platform is set
// up before the entry point, and everything the run left raised, held or open is put back after
// it, on every path.
//
// The tool's exit status is returned as the image's EFI_STATUS. The values 0 to 5 have the top
// bit clear, so the shell takes them for success or a warning, prints no error of its own and
// stores them in %lasterror%, which it shows in hexadecimal: status 3 reads "0x3".
// References: UEFI Specification, EFI_IMAGE_ENTRY_POINT and EFI_BOOT_SERVICES.SetWatchdogTimer;
// UEFI Shell Specification, %lasterror%.
#include "driver/morvi_main.h"
#include "platform/platform.h"
#include "platform/uefi/uefi.h"
#include "platform/uefi/written_files.h"

EFI_HANDLE uefi_image;
EFI_SYSTEM_TABLE *uefi_system;
EFI_BOOT_SERVICES *uefi_boot;

namespace {

// The core's line for memory that did not come, printed here before the core runs.
const char ARGUMENTS_NEED_MEMORY[] = "ERROR!! Not enough memory.\n";
const char NEEDS_SHELL[] = "ERROR!! MORVI.EFI must be started from the UEFI shell 2.0 or later.\n";
const char NEEDS_CLOCK[] = "ERROR!! MORVI.EFI cannot time its waits on this firmware.\n";

// The boot manager arms a five-minute watchdog for what it starts; a reset in the middle of a
// flash leaves the EC half written.
void watchdog_off(void) {
    uefi_boot->SetWatchdogTimer(0, 0, 0, nullptr);
}

int run(void) {
    if (!shell_protocols_find()) {
        stdout_print(NEEDS_SHELL);
        return EXIT_NOTHING_SENT;
    }
    standard_output_start();
    if (!clock_start()) {
        stdout_print(NEEDS_CLOCK);
        return EXIT_NOTHING_SENT;
    }
    screen_start(standard_output_redirected());
    int argc = 0;
    char **argv = nullptr;
    if (!arguments_convert(&argc, &argv)) {
        stdout_print(ARGUMENTS_NEED_MEMORY);
        return EXIT_NOTHING_SENT;
    }
    return morvi_main(argc, argv);
}

} // namespace

extern "C" EFI_STATUS efi_main(EFI_HANDLE image, EFI_SYSTEM_TABLE *system) {
    uefi_image = image;
    uefi_system = system;
    uefi_boot = system->BootServices;
    watchdog_off();
    int status = run();
    keyboard_guard_end();
    standard_output_flush();
    open_files_close();
    written_files_release();
    arguments_free();
    return static_cast<EFI_STATUS>(status);
}
