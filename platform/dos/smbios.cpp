// The SMBIOS operations: the entry point found on a 16-byte boundary of the BIOS segment, the
// table read by far reads below 1 MiB and through the BIOS's block move above it.
// References: DMTF DSP0134, 5.2 (finding the entry point on non-UEFI systems); Ralf Brown's
// Interrupt List, INT 15h AH=87h.
#include "platform/dos/extended_memory.h"
#include "platform/dos/far_memory.h"
#include "platform/platform.h"

namespace {

const uint16_t BIOS_SEGMENT = 0xF000;
const uint16_t PLACE_BYTES = 16;
// The last place whose SMBIOS_ENTRY_POINT_BYTES still lie in the segment; the paragraph after it
// holds the reset vector.
const uint32_t PLACES = (0x10000 - SMBIOS_ENTRY_POINT_BYTES) / PLACE_BYTES + 1;
// Every anchor ("_SM_", "_SM3_") begins so; other places are not copied.
const uint8_t ANCHOR_START[] = {'_', 'S', 'M'};

const uint64_t FIRST_MEGABYTE = 0x100000;
const uint16_t PARAGRAPH_SHIFT = 4;
const uint16_t PARAGRAPH_MASK = 0x000F;
// A descriptor's base has 32 bits: DOS reaches nothing at 4 GiB or above.
const uint64_t BLOCK_MOVE_REACH = 0x100000000;
// Nothing of a table's lies at address 0: the interrupt vectors do.
const uint64_t NO_TABLE = 0;

bool anchor_starts_at(uint16_t offset) {
    for (uint16_t i = 0; i < sizeof ANCHOR_START; ++i) {
        if (far_read_byte(BIOS_SEGMENT, static_cast<uint16_t>(offset + i)) != ANCHOR_START[i]) {
            return false;
        }
    }
    return true;
}

void far_copy(uint16_t segment, uint16_t offset, uint8_t *bytes, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        bytes[i] = far_read_byte(segment, static_cast<uint16_t>(offset + i));
    }
}

} // namespace

bool smbios_entry_point_next(uint32_t *place, uint8_t *bytes) {
    for (; *place < PLACES; ++*place) {
        const uint16_t offset = static_cast<uint16_t>(*place * PLACE_BYTES);
        if (anchor_starts_at(offset)) {
            far_copy(BIOS_SEGMENT, offset, bytes, SMBIOS_ENTRY_POINT_BYTES);
            ++*place;
            return true;
        }
    }
    return false;
}

// Each end is compared by subtraction, so that no address near 2^32 or 2^64 wraps to a small one.
bool smbios_table_read(uint64_t address, uint8_t *bytes, uint16_t count) {
    if (address == NO_TABLE) {
        return false;
    }
    if (address < FIRST_MEGABYTE && count <= FIRST_MEGABYTE - address) {
        // segment:offset with the offset below 16, so count bytes never wrap the offset
        const uint16_t segment = static_cast<uint16_t>(address >> PARAGRAPH_SHIFT);
        far_copy(segment, static_cast<uint16_t>(address & PARAGRAPH_MASK), bytes, count);
        return true;
    }
    if (address >= BLOCK_MOVE_REACH || count > BLOCK_MOVE_REACH - address) {
        return false;
    }
    return extended_memory_read(static_cast<uint32_t>(address), bytes, count);
}
