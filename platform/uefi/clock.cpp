// delay_ms through the boot services' Stall, allowed at every task priority we use; clock_ms
// from the time-stamp counter, calibrated against Stall once at start. No PIT: some machines
// no longer keep one running.
// References: UEFI Specification, EFI_BOOT_SERVICES.Stall; Intel 64 and IA-32 Architectures
// Software Developer's Manual (RDTSC).
#include "platform/platform.h"
#include "platform/uefi/uefi.h"

namespace {

const UINTN MICROSECONDS_PER_MS = 1000;
const UINTN CALIBRATION_MS = 20;
// Below this the counter is no clock to time a wait with.
const uint64_t SLOWEST_TICKS_PER_MS = 1000;

uint64_t ticks_per_ms;
uint64_t start_ticks;

uint64_t read_time_stamp(void) {
    return __builtin_ia32_rdtsc();
}

} // namespace

bool clock_start(void) {
    uint64_t before = read_time_stamp();
    EFI_STATUS status = uefi_boot->Stall(CALIBRATION_MS * MICROSECONDS_PER_MS);
    uint64_t after = read_time_stamp();
    if (EFI_ERROR(status)) {
        return false;
    }
    ticks_per_ms = (after - before) / CALIBRATION_MS;
    start_ticks = after;
    return ticks_per_ms >= SLOWEST_TICKS_PER_MS;
}

uint32_t clock_ms(void) {
    return static_cast<uint32_t>((read_time_stamp() - start_ticks) / ticks_per_ms);
}

void delay_ms(uint16_t count) {
    uefi_boot->Stall(static_cast<UINTN>(count) * MICROSECONDS_PER_MS);
}
