// The task priority the tool holds while the keyboard interface is disabled (keyboard_guard.cpp
// says why), and the one question every file and output operation asks of it: no file may be
// touched while it is raised.
// References: UEFI Specification, RaiseTPL and RestoreTPL and the table of TPL restrictions.
#include "platform/uefi/uefi.h"

namespace {

bool raised;
EFI_TPL priority_before;

} // namespace

void task_priority_raise(void) {
    if (!raised) {
        priority_before = uefi_boot->RaiseTPL(TPL_NOTIFY);
        raised = true;
    }
}

bool task_priority_lower(void) {
    if (!raised) {
        return false;
    }
    uefi_boot->RestoreTPL(priority_before);
    raised = false;
    return true;
}

bool task_priority_raised(void) {
    return raised;
}
