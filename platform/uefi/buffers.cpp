// Buffers from the boot services' pool; a Buffer is its slot in a small table plus one, so
// that NO_BUFFER stays 0.
// References: UEFI Specification, EFI_BOOT_SERVICES.AllocatePool and FreePool.
#include "platform/platform.h"
#include "platform/uefi/buffer_memory.h"
#include "platform/uefi/uefi.h"

namespace {

const uint16_t BUFFER_SLOTS = 8;

// A null entry marks a free slot; static storage starts them all as null.
uint8_t *slots[BUFFER_SLOTS];

} // namespace

// Handle 1 is slots[0]. Nothing is checked here, so the handle must come from mem_alloc and not
// have been freed; NO_BUFFER would index before the table.
uint8_t *buffer_bytes(Buffer buffer) {
    return slots[buffer - 1];
}

Buffer mem_alloc(uint16_t size) {
    // The lowest free slot is taken, so handles are reused: with 1, 2 and 3 held, freeing 2 makes
    // the next buffer 2 again. A stale handle may then name another buffer.
    for (uint16_t slot = 0; slot < BUFFER_SLOTS; ++slot) {
        if (slots[slot] != nullptr) {
            continue;
        }
        void *memory = nullptr;
        if (EFI_ERROR(uefi_boot->AllocatePool(EfiLoaderData, size, &memory))) {
            // The slot is still null here, so a failed allocation uses none up.
            return NO_BUFFER;
        }
        slots[slot] = static_cast<uint8_t *>(memory);
        return static_cast<Buffer>(slot + 1);
    }
    // All eight slots are held; the pool is not asked.
    return NO_BUFFER;
}

void mem_free(Buffer buffer) {
    // Freeing NO_BUFFER, or a handle whose slot is already empty, does nothing.
    if (buffer != NO_BUFFER && slots[buffer - 1] != nullptr) {
        uefi_boot->FreePool(buffer_bytes(buffer));
        slots[buffer - 1] = nullptr;
    }
}

void buffer_fill(Buffer buffer, uint8_t value, uint16_t count) {
    uint8_t *bytes = buffer_bytes(buffer);
    for (uint16_t offset = 0; offset < count; ++offset) {
        bytes[offset] = value;
    }
}

uint8_t buffer_read_byte(Buffer buffer, uint16_t offset) {
    return buffer_bytes(buffer)[offset];
}

// x86-64 reads a little-endian dword at any address.
uint32_t buffer_read_four(Buffer buffer, uint16_t offset) {
    const uint8_t *bytes = buffer_bytes(buffer) + offset;
    // Bytes 78 56 34 12 (hex) give 0x12345678. Each is widened before its shift, as a top byte of
    // 0x80 or more would not fit a signed int.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

void buffer_write_byte(Buffer buffer, uint16_t offset, uint8_t value) {
    buffer_bytes(buffer)[offset] = value;
}

// A count of 0 compares nothing and gives true, as it does in buffer_holds_only.
bool buffers_equal(Buffer first, Buffer second, uint16_t count) {
    const uint8_t *a = buffer_bytes(first);
    const uint8_t *b = buffer_bytes(second);
    for (uint16_t offset = 0; offset < count; ++offset) {
        if (a[offset] != b[offset]) {
            return false;
        }
    }
    return true;
}

bool buffer_holds_only(Buffer buffer, uint8_t value, uint16_t count) {
    const uint8_t *bytes = buffer_bytes(buffer);
    for (uint16_t offset = 0; offset < count; ++offset) {
        if (bytes[offset] != value) {
            return false;
        }
    }
    return true;
}

// Walks every slot, held or not, relying on mem_free to skip the empty ones. It must run while
// boot services are still there, as FreePool is one of them.
void buffers_release(void) {
    for (uint16_t slot = 0; slot < BUFFER_SLOTS; ++slot) {
        mem_free(static_cast<Buffer>(slot + 1));
    }
}
