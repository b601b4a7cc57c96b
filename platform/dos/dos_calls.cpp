// References: Ralf Brown's Interrupt List, INT 21h; MS-DOS Programmer's Reference.
#include "platform/dos/dos_calls.h"

// Out of line: an int costs far more than a call, and each inlined copy would build its own
// register block.

[[gnu::noinline]] DosVersion dos_version(void) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_GET_VERSION, 0));
    dos_interrupt(&registers);
    // The major number is in AL and the minor in AH, the reverse of reading AX as one number: AX
    // 0A03h is 3.10.
    return DosVersion{static_cast<uint8_t>(registers.ax), static_cast<uint8_t>(registers.ax >> 8)};
}

[[gnu::noinline]] bool dos_true_version(DosVersion *version) {
    InterruptRegisters registers =
        interrupt_registers(high_low(DOS_GET_SET_STATE, STATE_TRUE_VERSION));
    dos_interrupt(&registers);
    *version =
        DosVersion{static_cast<uint8_t>(registers.bx), static_cast<uint8_t>(registers.bx >> 8)};
    // The test is on AL, not on carry. *version has been filled by now in either case, so it means
    // something only when the result is true.
    return static_cast<uint8_t>(registers.ax) != TRUE_VERSION_UNSUPPORTED;
}

[[gnu::noinline]] FarPointer dos_get_vector(uint8_t vector) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_GET_VECTOR, vector));
    dos_interrupt(&registers);
    // DOS answers in ES:BX, while dos_set_vector passes its pointer in DS:DX.
    return FarPointer{registers.es, registers.bx};
}

[[gnu::noinline]] void dos_set_vector(uint8_t vector, FarPointer handler) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_SET_VECTOR, vector));
    // The handler's segment replaces the block's DS for this call, so the vector may point outside
    // the program, as it does when break_handlers_restore puts an old one back.
    registers.ds = handler.segment;
    registers.dx = handler.offset;
    dos_interrupt(&registers);
}

namespace {

// Shared by the two public opens, which differ only in the access mode passed in AL.
[[gnu::noinline]] bool dos_open(const char *name, uint8_t mode, uint16_t *handle) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_OPEN_FILE, mode));
    registers.dx = near_address(name);
    dos_interrupt(&registers);
    *handle = registers.ax;
    // With carry set AX is an error code, and *handle has received it, so callers must test the
    // result before using the handle.
    return !carry_set(registers);
}

} // namespace

bool dos_open_read(const char *name, uint16_t *handle) {
    return dos_open(name, OPEN_READ_ONLY, handle);
}

bool dos_open_read_write(const char *name, uint16_t *handle) {
    return dos_open(name, OPEN_READ_WRITE, handle);
}

// AH=2Ah: CX year, DH month, DL day; AH=2Ch: CH hour, CL minute, DH second.
[[gnu::noinline]] void dos_date_time(uint16_t *year, uint8_t *month, uint8_t *day, uint8_t *hour,
                                     uint8_t *minute, uint8_t *second) {
    // Date and time come from separate calls with a block for each, so the second leaves the first
    // answer intact. A date DX of 0C1Fh unpacks to month 12, day 31.
    InterruptRegisters date = interrupt_registers(high_low(DOS_GET_DATE, 0));
    dos_interrupt(&date);
    InterruptRegisters time = interrupt_registers(high_low(DOS_GET_TIME, 0));
    dos_interrupt(&time);
    *year = date.cx;
    *month = static_cast<uint8_t>(date.dx >> 8);
    *day = static_cast<uint8_t>(date.dx);
    *hour = static_cast<uint8_t>(time.cx >> 8);
    *minute = static_cast<uint8_t>(time.cx);
    *second = static_cast<uint8_t>(time.dx >> 8);
}

[[gnu::noinline]] bool dos_create_new(const char *name, uint16_t *result) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_CREATE_NEW_FILE, 0));
    registers.cx = CREATE_ATTRIBUTES_NORMAL;
    // Only the offset is passed, so the name must lie in the program's segment and end in a zero
    // byte.
    registers.dx = near_address(name);
    dos_interrupt(&registers);
    *result = registers.ax;
    return !carry_set(registers);
}

[[gnu::noinline]] bool dos_delete(const char *name) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_DELETE_FILE, 0));
    registers.dx = near_address(name);
    dos_interrupt(&registers);
    return !carry_set(registers);
}

[[gnu::noinline]] bool dos_close(uint16_t handle) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_CLOSE_FILE, 0));
    registers.bx = handle;
    dos_interrupt(&registers);
    return !carry_set(registers);
}

[[gnu::noinline]] bool dos_read(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count,
                                uint16_t *done) {
    // DS:DX names the destination, so DOS can read straight into a block outside the program's
    // segment. Fewer bytes than asked still count as success; after a failure *done holds the
    // error code.
    InterruptRegisters registers = interrupt_registers(high_low(DOS_READ_FILE, 0));
    registers.bx = handle;
    registers.cx = count;
    registers.ds = segment;
    registers.dx = offset;
    dos_interrupt(&registers);
    *done = registers.ax;
    return !carry_set(registers);
}

[[gnu::noinline]] void dos_write(uint16_t handle, const char *data, uint16_t count) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_WRITE_FILE, 0));
    registers.bx = handle;
    registers.cx = count;
    // The near counterpart of dos_write_far: data must be in the program's segment, as only its
    // offset is passed.
    registers.dx = near_address(data);
    dos_interrupt(&registers);
}

[[gnu::noinline]] bool dos_write_far(uint16_t handle, uint16_t segment, uint16_t offset,
                                     uint16_t count, uint16_t *done) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_WRITE_FILE, 0));
    registers.bx = handle;
    // A count of 0 is not a no-op: DOS then cuts or extends the file to the current position.
    registers.cx = count;
    registers.ds = segment;
    registers.dx = offset;
    dos_interrupt(&registers);
    *done = registers.ax;
    // Carry stays clear on a full disk, so true alone does not mean that everything was written;
    // the caller has to compare *done with count.
    return !carry_set(registers);
}

[[gnu::noinline]] bool dos_seek(uint16_t handle, uint8_t origin, uint32_t distance,
                                uint32_t *position) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_SEEK_FILE, origin));
    registers.bx = handle;
    // The distance goes in CX:DX: 00012345h gives CX 1 and DX 2345h. From the end of the file DOS
    // takes it as signed, so FFFFFFFFh is one byte back.
    registers.cx = static_cast<uint16_t>(distance >> 16);
    registers.dx = static_cast<uint16_t>(distance);
    // The new position comes back in DX:AX. DX is widened before the shift so that its top bit
    // survives; after a failure the low half is the error code instead.
    dos_interrupt(&registers);
    *position = static_cast<uint32_t>(registers.dx) << 16 | registers.ax;
    return !carry_set(registers);
}

[[gnu::noinline]] bool dos_device_info(uint16_t handle, uint16_t *info) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_IOCTL, IOCTL_GET_DEVICE_INFO));
    registers.bx = handle;
    dos_interrupt(&registers);
    *info = registers.dx;
    return !carry_set(registers);
}

[[gnu::noinline]] uint8_t dos_default_drive(void) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_GET_DEFAULT_DRIVE, 0));
    dos_interrupt(&registers);
    // Counts from 0 for A:, whereas dos_logical_drive_map counts from 1, which is why drive_letter
    // adds 1 in between.
    return static_cast<uint8_t>(registers.ax);
}

[[gnu::noinline]] bool dos_logical_drive_map(uint8_t drive, uint8_t *served_as) {
    InterruptRegisters registers =
        interrupt_registers(high_low(DOS_IOCTL, IOCTL_GET_LOGICAL_DRIVE_MAP));
    // Widening the byte leaves BH zero and puts the drive number in BL, where DOS looks for it.
    registers.bx = drive;
    dos_interrupt(&registers);
    *served_as = static_cast<uint8_t>(registers.ax);
    // After a failure *served_as is the low byte of an error code, so drive_letter checks this
    // result first.
    return !carry_set(registers);
}

[[gnu::noinline]] bool dos_allocate(uint16_t paragraphs, uint16_t *segment) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_ALLOCATE_MEMORY, 0));
    // Sizes are in paragraphs of 16 bytes: a 32 KiB buffer asks for 2048.
    registers.bx = paragraphs;
    dos_interrupt(&registers);
    *segment = registers.ax;
    // On failure *segment holds an error code and must not be used or freed; mem_alloc returns
    // NO_BUFFER then.
    return !carry_set(registers);
}

[[gnu::noinline]] void dos_free(uint16_t segment) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_FREE_MEMORY, 0));
    // DOS expects the segment dos_allocate gave, the start of the block, not one further inside
    // it.
    registers.es = segment;
    dos_interrupt(&registers);
}

[[gnu::noinline]] bool dos_resize(uint16_t segment, uint16_t paragraphs) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_RESIZE_MEMORY, 0));
    registers.es = segment;
    // The new total size of the block, not the change in size.
    registers.bx = paragraphs;
    dos_interrupt(&registers);
    return !carry_set(registers);
}

// AX sectors per cluster (FFFFh: no such drive), BX free clusters, CX bytes per sector.
[[gnu::noinline]] bool dos_free_space(uint8_t drive, uint32_t *cluster_bytes,
                                      uint16_t *free_clusters) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_GET_FREE_SPACE, 0));
    registers.dx = drive;
    dos_interrupt(&registers);
    if (registers.ax == FREE_SPACE_INVALID_DRIVE) {
        return false;
    }
    *cluster_bytes = static_cast<uint32_t>(registers.ax) * registers.cx;
    *free_clusters = registers.bx;
    return true;
}

[[gnu::noinline]] bool dos_name_exists(const char *name) {
    InterruptRegisters registers =
        interrupt_registers(high_low(DOS_FILE_ATTRIBUTES, ATTRIBUTES_GET));
    registers.dx = near_address(name);
    dos_interrupt(&registers);
    return !carry_set(registers);
}

// DS:SI the name, ES:DI the place for the resolved one.
[[gnu::noinline]] bool dos_true_name(const char *name, char *resolved) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_TRUE_NAME, 0));
    registers.si = near_address(name);
    registers.di = near_address(resolved);
    dos_interrupt(&registers);
    return !carry_set(registers);
}

[[gnu::noinline]] bool dos_commit(uint16_t handle) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_COMMIT_FILE, 0));
    registers.bx = handle;
    dos_interrupt(&registers);
    return !carry_set(registers);
}

[[gnu::noinline]] bool dos_duplicate(uint16_t handle, uint16_t *duplicate) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_DUPLICATE_HANDLE, 0));
    registers.bx = handle;
    dos_interrupt(&registers);
    *duplicate = registers.ax;
    return !carry_set(registers);
}
