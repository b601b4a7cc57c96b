// From just before 0xAD reaches the 8042 until just after 0xAE does, the task priority stays at
// TPL_NOTIFY. The firmware's PS/2 keyboard and mouse drivers poll and command the 8042 from
// timer events that notify at TPL_NOTIFY or below, and none of those run while we hold it.
// TPL_HIGH_LEVEL would buy nothing more against them (the firmware takes no keyboard interrupt)
// but masks the timer interrupt and forbids the console output and pool services that the
// progress rows and the teardown still use; both stay allowed at TPL_NOTIFY.
//
// The core does not know about task priorities: the backend recognises the two commands as they
// pass through port_write_byte. Until the priority drops again nothing here touches a file
// (the image is in memory by then) and standard output is held back (standard_output.cpp).
// References: UEFI Specification, RaiseTPL and RestoreTPL and the table of TPL restrictions;
// IBM PC/AT Technical Reference, keyboard controller (8042) commands.
#include "platform/uefi/keyboard_guard.h"

#include "controller/kbc.h"
#include "platform/platform.h"
#include "platform/uefi/uefi.h"

namespace {

bool raised;
EFI_TPL priority_before;

bool is_kbc_command(uint16_t port, uint8_t value, uint8_t command) {
    return port == KBC_COMMAND_PORT && value == command;
}

void lower_priority(void) {
    if (raised) {
        uefi_boot->RestoreTPL(priority_before);
        raised = false;
        standard_output_flush();
    }
}

} // namespace

void keyboard_guard_before_write(uint16_t port, uint8_t value) {
    if (!is_kbc_command(port, value, KBC_DISABLE_KEYBOARD) || raised) {
        return;
    }
    open_images_load(); // the last moment a file may be read
    priority_before = uefi_boot->RaiseTPL(TPL_NOTIFY);
    raised = true;
}

void keyboard_guard_after_write(uint16_t port, uint8_t value) {
    if (is_kbc_command(port, value, KBC_ENABLE_KEYBOARD)) {
        lower_priority();
    }
}

bool task_priority_raised(void) {
    return raised;
}

// An 8042 that never took 0xAE leaves the priority raised until the program ends.
void keyboard_guard_end(void) {
    lower_priority();
}

// Nothing to empty: no key notification runs while the priority is raised, nothing of ours
// reads keys, and reading the firmware's key queue would run its PS/2 driver's poll of the
// 8042 that has just been disabled.
void keyboard_buffer_flush(void) {}
