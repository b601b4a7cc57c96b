// The bound of a transfer: a relative timer event, looked at between polls. CheckEvent clears a
// signalled timer, so the first look that finds it signalled is kept.
// References: UEFI Specification, EFI_BOOT_SERVICES.CreateEvent (EVT_TIMER), SetTimer
// (TimerRelative, 100 ns units), CheckEvent and CloseEvent.
#include "platform/platform.h"
#include "platform/uefi/remote_transfer.h"

namespace {

const UINT64 TIMER_UNITS_PER_MS = 10000;

} // namespace

void deadline_start(Deadline *deadline, uint32_t ms) {
    *deadline = Deadline{};
    deadline->started_ms = clock_ms();
    deadline->ms = ms;
    EFI_EVENT timer = nullptr;
    if (EFI_ERROR(uefi_boot->CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &timer))) {
        return;
    }
    if (EFI_ERROR(uefi_boot->SetTimer(timer, TimerRelative, ms * TIMER_UNITS_PER_MS))) {
        uefi_boot->CloseEvent(timer);
        return;
    }
    deadline->timer = timer;
}

bool deadline_passed(Deadline *deadline) {
    if (!deadline->passed) {
        deadline->passed = deadline->timer != nullptr
                               ? uefi_boot->CheckEvent(deadline->timer) == EFI_SUCCESS
                               : clock_ms() - deadline->started_ms >= deadline->ms;
    }
    return deadline->passed;
}

void deadline_end(Deadline *deadline) {
    if (deadline->timer != nullptr) {
        uefi_boot->CloseEvent(deadline->timer);
    }
    *deadline = Deadline{};
}
