// The DOS and Windows checks at start, before anything touches the screen or the machine. DOS 3.1
// is where "fail" from the critical-error handler is honoured; under Windows its own EC driver
// uses the same ports.
// References: Ralf Brown's Interrupt List, INT 21h functions 30h and 3306h, INT 2Fh function 1600h.
#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_program.h"
#include "platform/platform.h"

namespace {

const DosVersion OLDEST_DOS = {3, 10};
const DosVersion NT_DOS_BOX = {5, 50}; // the true version every NT DOS box reports

const uint8_t MULTIPLEX_WINDOWS = 0x16;
const uint8_t WINDOWS_ENHANCED_MODE_CHECK = 0x00;
const uint8_t WINDOWS_ABSENT = 0x00;
const uint8_t WINDOWS_ABSENT_TOO = 0x80; // what some DOS versions answer instead

const char DOS_TOO_OLD[] = "ERROR!! MORVI.EXE needs DOS 3.1 or later.\n";
const char UNDER_WINDOWS[] = "ERROR!! MORVI.EXE cannot run under Windows.\n";

bool older_than(DosVersion version, DosVersion oldest) {
    return version.major < oldest.major ||
           (version.major == oldest.major && version.minor < oldest.minor);
}

bool windows_running(void) {
    InterruptRegisters registers =
        interrupt_registers(high_low(MULTIPLEX_WINDOWS, WINDOWS_ENHANCED_MODE_CHECK));
    multiplex_interrupt(&registers);
    uint8_t answer = static_cast<uint8_t>(registers.ax);
    return answer != WINDOWS_ABSENT && answer != WINDOWS_ABSENT_TOO;
}

bool nt_dos_box(void) {
    DosVersion version = {0, 0};
    return dos_true_version(&version) && version.major == NT_DOS_BOX.major &&
           version.minor == NT_DOS_BOX.minor;
}

} // namespace

bool system_checks_pass(void) {
    if (older_than(dos_version(), OLDEST_DOS)) {
        stdout_print(DOS_TOO_OLD);
        return false;
    }
    if (windows_running() || nt_dos_box()) {
        stdout_print(UNDER_WINDOWS);
        return false;
    }
    return true;
}
