// While the keyboard interface is disabled, and until the bytes the keyboard sent after 0xAE
// are dropped, the task priority stays at TPL_NOTIFY. The firmware's PS/2 keyboard and mouse
// drivers poll and command the 8042 from timer events that notify at TPL_NOTIFY or below, and
// none of those run while we hold it; the PS/2 driver would also act on a Ctrl-Alt-Del typed
// during the flash (a reset). TPL_HIGH_LEVEL would buy nothing more against them (the firmware
// takes no keyboard interrupt) but masks the timer interrupt and forbids the console output and
// pool services that the progress rows and the teardown still use; both stay allowed at
// TPL_NOTIFY.
//
// The core says when the stretch begins and ends. Until the priority drops again nothing here
// touches a file (the image is in memory by then) and standard output is held back
// (standard_output.cpp).
// References: UEFI Specification, RaiseTPL and RestoreTPL and the table of TPL restrictions,
// EFI_SIMPLE_TEXT_INPUT_PROTOCOL.Reset.
#include "platform/platform.h"
#include "platform/uefi/uefi.h"

namespace {

// What standard output held back while the priority was raised comes out once it drops.
void lower_priority(void) {
    if (task_priority_lower()) {
        standard_output_flush();
    }
}

} // namespace

// Before the 8042 wait that precedes 0xAD: the firmware's poll must not take the 8042 between
// our status read and our command.
void keyboard_window_open(void) {
    if (task_priority_raised()) {
        return;
    }
    open_images_load(); // the last moment a file may be read
    task_priority_raise();
}

void keyboard_window_close(void) {
    lower_priority();
}

// What the firmware's keyboard drivers took in before the priority rose is dropped too; without
// extended verification the reset only empties their queues.
void keyboard_keys_discard(void) {
    EFI_SIMPLE_TEXT_IN_PROTOCOL *input = uefi_system->ConIn;
    if (input != nullptr) {
        input->Reset(input, FALSE);
    }
}

// A run that ends while the window is open (it cannot, but the program end must not leave the
// firmware at a raised priority whatever happened).
void keyboard_guard_end(void) {
    lower_priority();
}

// Nothing to empty: no key notification runs while the priority is raised, nothing of ours
// reads keys, and reading the firmware's key queue would run its PS/2 driver's poll of the
// 8042 that has just been disabled.
void keyboard_buffer_flush(void) {}
