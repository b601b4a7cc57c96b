// A key asked for, from the firmware's console input (never the shell's standard input, which
// may be redirected): a job's confirmation, the boot mode's countdown and its "Press any key.".
// The processor sleeps in WaitForEvent on the key and a timer for the bound; where the firmware
// gives no timer, the wait polls in short stalls, which may run a little long, never short.
// References: UEFI Specification, EFI_SIMPLE_TEXT_INPUT_PROTOCOL (ReadKeyStroke, WaitForKey),
// EFI_BOOT_SERVICES (CreateEvent, SetTimer, WaitForEvent, CloseEvent, Stall), the scan codes.
#include "platform/key_rules.h"
#include "platform/platform.h"
#include "platform/uefi/uefi.h"

namespace {

const UINT64 TIMER_UNITS_PER_MS = 10000; // SetTimer counts 100 ns
const uint32_t POLL_MS = 10;
const UINTN MICROSECONDS_PER_MS = 1000;
// A character above it would narrow to another: U+0159 to 'Y'.
const CHAR16 LAST_ASCII = 0x7F;

// Escape comes as its scan code; some terminals' drivers pass the character through, which
// key_of_character takes, as it takes a serial terminal's line feed for Enter.
KeyPressed key_of(const EFI_INPUT_KEY &key) {
    if (key.ScanCode == SCAN_ESC) {
        return KEY_ESCAPE;
    }
    return key.UnicodeChar <= LAST_ASCII ? key_of_character(static_cast<char>(key.UnicodeChar))
                                         : KEY_OTHER;
}

// False while no key is there.
bool key_read(EFI_SIMPLE_TEXT_IN_PROTOCOL *input, KeyPressed *pressed) {
    EFI_INPUT_KEY key = {};
    if (input == nullptr || EFI_ERROR(input->ReadKeyStroke(input, &key))) {
        return false;
    }
    *pressed = key_of(key);
    return true;
}

KeyPressed key_poll(EFI_SIMPLE_TEXT_IN_PROTOCOL *input, uint32_t most_ms) {
    KeyPressed pressed = KEY_NONE;
    for (uint32_t waited = 0; waited < most_ms; waited += POLL_MS) {
        if (key_read(input, &pressed)) {
            return pressed;
        }
        uefi_boot->Stall(POLL_MS * MICROSECONDS_PER_MS);
    }
    return pressed;
}

bool timer_start(uint32_t most_ms, EFI_EVENT *timer) {
    if (EFI_ERROR(uefi_boot->CreateEvent(EVT_TIMER, 0, nullptr, nullptr, timer))) {
        return false;
    }
    if (EFI_ERROR(uefi_boot->SetTimer(*timer, TimerRelative, most_ms * TIMER_UNITS_PER_MS))) {
        uefi_boot->CloseEvent(*timer);
        return false;
    }
    return true;
}

} // namespace

// A wake-up without a key (another console's event) waits on; a console without input waits
// for the time alone, and without end gives up at once.
KeyPressed key_wait(uint32_t most_ms) {
    EFI_SIMPLE_TEXT_IN_PROTOCOL *input = uefi_system->ConIn;
    EFI_EVENT timer = nullptr;
    if (most_ms != KEY_WAIT_FOREVER && !timer_start(most_ms, &timer)) {
        return key_poll(input, most_ms);
    }
    EFI_EVENT events[2];
    UINTN count = 0;
    if (input != nullptr) {
        events[count++] = input->WaitForKey;
    }
    if (timer != nullptr) {
        events[count++] = timer;
    }
    KeyPressed pressed = KEY_NONE;
    while (count > 0) {
        UINTN index = 0;
        if (EFI_ERROR(uefi_boot->WaitForEvent(count, events, &index)) || events[index] == timer ||
            key_read(input, &pressed)) {
            break;
        }
    }
    if (timer != nullptr) {
        uefi_boot->CloseEvent(timer);
    }
    return pressed;
}
