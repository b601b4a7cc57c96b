// delay_ms through the boot services' Stall, allowed at every task priority we use. clock_ms
// from the time-stamp counter, calibrated against Stall once at start, where the processor says
// the counter is invariant (it runs at one rate whatever the core's speed and sleep states);
// elsewhere a counter that changes speed could end a wait early, so each read of clock_ms
// stalls for a millisecond and the clock counts those: it then runs slow, never fast. No PIT:
// some machines no longer keep one running.
// References: UEFI Specification, EFI_BOOT_SERVICES.Stall; Intel 64 and IA-32 Architectures
// Software Developer's Manual (RDTSC; CPUID leaf 80000007h, EDX bit 8: invariant TSC); UEFI
// Specification, EFI_RUNTIME_SERVICES.GetTime, EFI_TIME and the table of TPL restrictions.
#include "platform/platform.h"
#include "platform/uefi/uefi.h"

#include <cpuid.h>

namespace {

const UINTN MICROSECONDS_PER_MS = 1000;
const UINTN CALIBRATION_MS = 20;
// Below this the counter is no clock to time a wait with.
const uint64_t SLOWEST_TICKS_PER_MS = 1000;
const unsigned int HIGHEST_EXTENDED_LEAF = 0x80000000;
const unsigned int POWER_MANAGEMENT_LEAF = 0x80000007;
const unsigned int INVARIANT_TSC = 1u << 8; // EDX of the power management leaf
const uint32_t SECONDS_PER_MINUTE = 60;
const uint32_t SECONDS_PER_HOUR = 3600;
const uint8_t LAST_HOUR = 23;
const uint8_t LAST_MINUTE = 59;
const uint8_t LAST_SECOND = 59;

bool stall_clock;
uint32_t stalled_ms;
uint64_t ticks_per_ms;
uint64_t start_ticks;
uint32_t last_seconds_of_day;

uint64_t read_time_stamp(void) {
    return __builtin_ia32_rdtsc();
}

bool time_stamp_invariant(void) {
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    if (static_cast<unsigned int>(__get_cpuid_max(HIGHEST_EXTENDED_LEAF, nullptr)) <
            POWER_MANAGEMENT_LEAF ||
        !__get_cpuid(POWER_MANAGEMENT_LEAF, &eax, &ebx, &ecx, &edx)) {
        return false;
    }
    return (edx & INVARIANT_TSC) != 0;
}

} // namespace

bool clock_start(void) {
    uint64_t before = read_time_stamp();
    EFI_STATUS status = uefi_boot->Stall(CALIBRATION_MS * MICROSECONDS_PER_MS);
    uint64_t after = read_time_stamp();
    if (EFI_ERROR(status)) {
        return false;
    }
    stall_clock = !time_stamp_invariant();
    ticks_per_ms = (after - before) / CALIBRATION_MS;
    start_ticks = after;
    return stall_clock || ticks_per_ms >= SLOWEST_TICKS_PER_MS;
}

uint32_t clock_ms(void) {
    if (stall_clock) {
        uefi_boot->Stall(MICROSECONDS_PER_MS);
        return ++stalled_ms;
    }
    return static_cast<uint32_t>((read_time_stamp() - start_ticks) / ticks_per_ms);
}

void delay_ms(uint16_t count) {
    uefi_boot->Stall(static_cast<UINTN>(count) * MICROSECONDS_PER_MS);
}

// A firmware whose clock cannot be read gives the zero date, which no record can take for a
// real one.
void clock_date_time(DateTime *now) {
    EFI_TIME time = {};
    *now = DateTime{};
    if (EFI_ERROR(uefi_system->RuntimeServices->GetTime(&time, nullptr))) {
        return;
    }
    *now = DateTime{time.Year, time.Month, time.Day, time.Hour, time.Minute, time.Second};
}

// The time services are not allowed at a raised priority, and a time of day out of range is no
// reading: either gives the last good one (0 before the first).
uint32_t clock_seconds_of_day(void) {
    EFI_TIME time = {};
    if (task_priority_raised() ||
        EFI_ERROR(uefi_system->RuntimeServices->GetTime(&time, nullptr)) || time.Hour > LAST_HOUR ||
        time.Minute > LAST_MINUTE || time.Second > LAST_SECOND) {
        return last_seconds_of_day;
    }
    last_seconds_of_day =
        time.Hour * SECONDS_PER_HOUR + time.Minute * SECONDS_PER_MINUTE + time.Second;
    return last_seconds_of_day;
}
