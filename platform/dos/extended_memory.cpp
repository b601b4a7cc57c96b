#include "platform/dos/extended_memory.h"

#include "platform/dos/interrupt_call.h"

#include <stddef.h>

namespace {

const uint8_t BIOS_BLOCK_MOVE = 0x87;
const uint8_t BLOCK_MOVE_DONE = 0x00; // AH after a move that took place
const uint8_t DATA_READ_WRITE = 0x93; // present, ring 0, data, writable, accessed
const uint16_t PARAGRAPH_SHIFT = 4;

// A 286 descriptor as the block move reads it; the 386's base bits 24 to 31 in its last byte.
struct MoveDescriptor {
    uint16_t limit;
    uint16_t base_low;
    uint8_t base_middle;
    uint8_t access;
    uint8_t limit_high; // 386 flags and limit bits 16 to 19: zero for a 16-bit segment
    uint8_t base_high;
};
static_assert(sizeof(MoveDescriptor) == 8, "a descriptor is 8 bytes");

// The table ES:SI points to: the BIOS fills the entries it owns, the caller the source and the
// destination; everything else stays zero.
struct MoveTable {
    MoveDescriptor unused;
    MoveDescriptor table; // the BIOS's own GDT descriptor
    MoveDescriptor source;
    MoveDescriptor destination;
    MoveDescriptor bios_code;
    MoveDescriptor bios_stack;
};
static_assert(sizeof(MoveTable) == 48 && offsetof(MoveTable, source) == 0x10 &&
                  offsetof(MoveTable, destination) == 0x18,
              "the layout the BIOS reads");

MoveDescriptor data_descriptor(uint32_t base, uint16_t bytes) {
    MoveDescriptor descriptor = {};
    descriptor.limit = static_cast<uint16_t>(bytes - 1);
    descriptor.base_low = static_cast<uint16_t>(base);
    descriptor.base_middle = static_cast<uint8_t>(base >> 16);
    descriptor.access = DATA_READ_WRITE;
    descriptor.base_high = static_cast<uint8_t>(base >> 24);
    return descriptor;
}

uint32_t linear_address(const void *near) {
    return (static_cast<uint32_t>(program_data_segment()) << PARAGRAPH_SHIFT) +
           static_cast<uint16_t>(reinterpret_cast<uintptr_t>(near));
}

[[gnu::noinline]] bool block_move(uint32_t source, uint8_t *destination, uint16_t bytes) {
    MoveTable table = {};
    table.source = data_descriptor(source, bytes);
    table.destination = data_descriptor(linear_address(destination), bytes);
    InterruptRegisters registers = interrupt_registers(high_low(BIOS_BLOCK_MOVE, 0));
    registers.cx = static_cast<uint16_t>(bytes / 2); // words
    registers.si = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&table));
    system_interrupt(&registers);
    return !carry_set(registers) && static_cast<uint8_t>(registers.ax >> 8) == BLOCK_MOVE_DONE;
}

} // namespace

bool extended_memory_read(uint32_t address, uint8_t *bytes, uint16_t count) {
    for (uint16_t done = 0; done < count;) {
        const uint16_t left = static_cast<uint16_t>(count - done);
        const uint16_t piece = left < BLOCK_MOVE_MOST_BYTES ? left : BLOCK_MOVE_MOST_BYTES;
        if (!block_move(address + done, bytes + done, piece)) {
            return false;
        }
        done = static_cast<uint16_t>(done + piece);
    }
    return true;
}
