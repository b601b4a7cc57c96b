// The SMBIOS operations: the entry points the firmware lists in the system table's
// configuration table, and the table read where it lies (boot services map memory one to one).
// References: UEFI Specification, 4.6 (EFI Configuration Table, SMBIOS_TABLE_GUID and
// SMBIOS3_TABLE_GUID); DMTF DSP0134, 5.2.
#include "platform/platform.h"
#include "platform/uefi/uefi.h"

namespace {

EFI_GUID smbios3_guid = SMBIOS3_TABLE_GUID;
EFI_GUID smbios_guid = SMBIOS_TABLE_GUID;

bool same_guid(const EFI_GUID &first, const EFI_GUID &second) {
    const uint8_t *a = reinterpret_cast<const uint8_t *>(&first);
    const uint8_t *b = reinterpret_cast<const uint8_t *>(&second);
    for (uint32_t i = 0; i < sizeof(EFI_GUID); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

void copy_bytes(const uint8_t *from, uint8_t *to, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        to[i] = from[i];
    }
}

} // namespace

bool smbios_entry_point_next(uint32_t *place, uint8_t *bytes) {
    for (; *place < uefi_system->NumberOfTableEntries; ++*place) {
        const EFI_CONFIGURATION_TABLE &entry = uefi_system->ConfigurationTable[*place];
        if ((same_guid(entry.VendorGuid, smbios3_guid) ||
             same_guid(entry.VendorGuid, smbios_guid)) &&
            entry.VendorTable != nullptr) {
            copy_bytes(static_cast<const uint8_t *>(entry.VendorTable), bytes,
                       SMBIOS_ENTRY_POINT_BYTES);
            ++*place;
            return true;
        }
    }
    return false;
}

bool smbios_table_read(uint64_t address, uint8_t *bytes, uint16_t count) {
    if (address == 0) {
        return false;
    }
    copy_bytes(reinterpret_cast<const uint8_t *>(static_cast<uintptr_t>(address)), bytes, count);
    return true;
}
