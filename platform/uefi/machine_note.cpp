// The machine's own note of the last flash: a non-volatile variable of the tool's own vendor
// GUID, kept by the firmware across power cuts and boots (also those from the shell, whose /I
// shows it). Its bytes, little-endian, in this order:
//   version (1), image SHA-256 (32), year (2), month, day, hour, minute, second, done (0 or 1),
//   exit status
// A variable of another size or version, or a done byte other than 0 or 1, is no note.
// The variable services are not allowed at a raised priority, where /I reads the note (inside
// its EC session): the note is read once at start and kept, and each write keeps what it wrote.
// References: UEFI Specification, EFI_RUNTIME_SERVICES.GetVariable and SetVariable, the
// variable attributes and the table of TPL restrictions.
#include "platform/platform.h"
#include "platform/uefi/uefi.h"

namespace {

EFI_GUID note_vendor = {
    0x40c9dba4, 0xa0d7, 0x4531, {0xab, 0x77, 0xbb, 0xd5, 0x3b, 0x05, 0x27, 0x7d}};
// "MorviLastFlash"; the variable calls take it writable.
CHAR16 note_name[] = {'M', 'o', 'r', 'v', 'i', 'L', 'a', 's', 't', 'F', 'l', 'a', 's', 'h', 0};
const UINT32 NOTE_ATTRIBUTES =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

const uint8_t NOTE_VERSION = 1;
const uint8_t SHA256_BYTES = sizeof(MachineNote{}.image_sha256);
const UINTN AT_VERSION = 0;
const UINTN AT_SHA256 = 1;
const UINTN AT_YEAR = AT_SHA256 + SHA256_BYTES;
const UINTN AT_MONTH = AT_YEAR + 2;
const UINTN AT_DAY = AT_MONTH + 1;
const UINTN AT_HOUR = AT_DAY + 1;
const UINTN AT_MINUTE = AT_HOUR + 1;
const UINTN AT_SECOND = AT_MINUTE + 1;
const UINTN AT_DONE = AT_SECOND + 1;
const UINTN AT_STATUS = AT_DONE + 1;
const UINTN NOTE_BYTES = AT_STATUS + 1;
const uint8_t BITS_PER_BYTE = 8;
const uint8_t LOW_BYTE = 0xFF;
const uint8_t NOT_DONE = 0;
const uint8_t DONE = 1;

MachineNote kept;
bool kept_valid;

} // namespace

bool machine_notes_kept(void) {
    return true;
}

// One byte more than a note, so that a longer variable does not pass for one.
void machine_note_load(void) {
    uint8_t bytes[NOTE_BYTES + 1] = {};
    UINTN size = sizeof bytes;
    UINT32 attributes = 0;
    kept = MachineNote{};
    kept_valid = !task_priority_raised() &&
                 !EFI_ERROR(uefi_system->RuntimeServices->GetVariable(note_name, &note_vendor,
                                                                      &attributes, &size, bytes)) &&
                 size == NOTE_BYTES && bytes[AT_VERSION] == NOTE_VERSION &&
                 (bytes[AT_DONE] == NOT_DONE || bytes[AT_DONE] == DONE);
    if (!kept_valid) {
        return;
    }
    for (uint8_t i = 0; i < SHA256_BYTES; ++i) {
        kept.image_sha256[i] = bytes[AT_SHA256 + i];
    }
    kept.started.year = static_cast<uint16_t>(bytes[AT_YEAR] | bytes[AT_YEAR + 1] << BITS_PER_BYTE);
    kept.started.month = bytes[AT_MONTH];
    kept.started.day = bytes[AT_DAY];
    kept.started.hour = bytes[AT_HOUR];
    kept.started.minute = bytes[AT_MINUTE];
    kept.started.second = bytes[AT_SECOND];
    kept.done = bytes[AT_DONE] == DONE;
    kept.status = bytes[AT_STATUS];
}

bool machine_note_read(MachineNote *note) {
    *note = kept_valid ? kept : MachineNote{};
    return kept_valid;
}

bool machine_note_write(const MachineNote *note) {
    uint8_t bytes[NOTE_BYTES] = {};
    bytes[AT_VERSION] = NOTE_VERSION;
    for (uint8_t i = 0; i < SHA256_BYTES; ++i) {
        bytes[AT_SHA256 + i] = note->image_sha256[i];
    }
    bytes[AT_YEAR] = static_cast<uint8_t>(note->started.year & LOW_BYTE);
    bytes[AT_YEAR + 1] = static_cast<uint8_t>(note->started.year >> BITS_PER_BYTE);
    bytes[AT_MONTH] = note->started.month;
    bytes[AT_DAY] = note->started.day;
    bytes[AT_HOUR] = note->started.hour;
    bytes[AT_MINUTE] = note->started.minute;
    bytes[AT_SECOND] = note->started.second;
    bytes[AT_DONE] = note->done ? DONE : NOT_DONE;
    bytes[AT_STATUS] = note->status;
    if (task_priority_raised() ||
        EFI_ERROR(uefi_system->RuntimeServices->SetVariable(
            note_name, &note_vendor, NOTE_ATTRIBUTES, sizeof bytes, bytes))) {
        return false;
    }
    kept = *note;
    kept_valid = true;
    return true;
}
