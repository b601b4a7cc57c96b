// efi_main, called by gnu-efi's start-up code once the image is relocated: the platform is set
// up before the entry point, and everything the run left raised, held or open is put back after
// it, on every path. Started by the shell, the tool takes its command line; started by the
// firmware (\EFI\BOOT\BOOTX64.EFI on a stick, or a boot entry), it runs the job at the root of
// the volume it was loaded from, on the firmware's console, and after a run that sent the EC
// anything it never returns (power_off_wait). Booted over HTTP or PXE, the job is MORVI.JOB
// beside the program on its server; chained by iPXE, it is on iPXE's file system, and the
// firmware's network services are brought back for the results.
//
// The tool's exit status is returned as the image's EFI_STATUS. The values 0 to 6 have the top
// bit clear, so the shell takes them for success or a warning, prints no error of its own and
// stores them in %lasterror%, which it shows in hexadecimal: status 3 reads "0x3".
// References: UEFI Specification, EFI_IMAGE_ENTRY_POINT, EFI_BOOT_SERVICES.SetWatchdogTimer,
// CreateEvent, SetTimer and WaitForEvent; UEFI Shell Specification, %lasterror%.
#include "driver/morvi_main.h"
#include "platform/platform.h"
#include "platform/uefi/file_access.h"
#include "platform/uefi/network_boot.h"
#include "platform/uefi/remote_files.h"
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
const char PRESS_ANY_KEY[] = "Press any key.\n";
// The job a stick boots into, at the root of its volume, where every name is taken from: named
// without a leading "\\", so that the names made beside it are shown and recorded as the job
// writes them.
const char BOOT_JOB[] = "MORVI.JOB";
// How long power_off_wait sleeps between checks that it is still waiting.
const UINT64 IDLE_TICK_100NS = 10000000; // 1 s
const UINTN IDLE_TICK_US = 1000000;

// The boot manager arms a five-minute watchdog for what it starts; a reset in the middle of a
// flash leaves the EC half written.
void watchdog_off(void) {
    uefi_boot->SetWatchdogTimer(0, 0, 0, nullptr);
}

int run_from_shell(void) {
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

// The boot manager clears the screen as soon as we return: a refusal waits for a key first.
int refuse_until_a_key(const char *line) {
    stdout_print(line);
    stdout_print(PRESS_ANY_KEY);
    keyboard_keys_discard();
    key_wait(KEY_WAIT_FOREVER);
    return EXIT_NOTHING_SENT;
}

// Standard output is the firmware's console, never redirected. A volume that cannot be opened
// is left to the core, whose line for a job that cannot be read says what the technician needs.
// A job on a server leaves the volume shut: a RAM disk's is gone at the power cut.
int run_from_firmware(void) {
    NetworkBoot boot = network_boot_find();
    const char *server_job = network_boot_job();
    if (server_job == nullptr) {
        volume_open();
    }
    screen_start(false);
    if (!clock_start()) {
        return refuse_until_a_key(NEEDS_CLOCK);
    }
    if (boot == NETWORK_BOOT_IPXE) {
        network_services_restore();
    }
    return morvi_boot_main(server_job != nullptr ? server_job : BOOT_JOB);
}

// Every path ends here, power_off_wait's too; each step leaves nothing to do a second time.
void program_end(void) {
    keyboard_guard_end();
    standard_output_flush();
    open_files_close();
    written_files_release();
    remote_files_release();
    arguments_free();
    buffers_release();
    volume_close();
}

} // namespace

// The watchdog stays off, so the machine waits until the power goes. A timer lets the processor
// sleep between ticks; a firmware that gives none is stalled instead.
void power_off_wait(void) {
    program_end();
    EFI_EVENT tick = nullptr;
    bool ticking = !EFI_ERROR(uefi_boot->CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &tick)) &&
                   !EFI_ERROR(uefi_boot->SetTimer(tick, TimerPeriodic, IDLE_TICK_100NS));
    for (;;) {
        UINTN index = 0;
        if (!ticking || EFI_ERROR(uefi_boot->WaitForEvent(1, &tick, &index))) {
            uefi_boot->Stall(IDLE_TICK_US);
        }
    }
}

extern "C" EFI_STATUS efi_main(EFI_HANDLE image, EFI_SYSTEM_TABLE *system) {
    uefi_image = image;
    uefi_system = system;
    uefi_boot = system->BootServices;
    watchdog_off();
    machine_note_load();
    int status = started_by_shell() ? run_from_shell() : run_from_firmware();
    program_end();
    return static_cast<EFI_STATUS>(status);
}
