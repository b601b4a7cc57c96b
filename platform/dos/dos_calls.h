// The DOS services MORVI.EXE uses, one wrapper per INT 21h function.
// References: Ralf Brown's Interrupt List, INT 21h; MS-DOS Programmer's Reference.
#ifndef MORVI_PLATFORM_DOS_DOS_CALLS_H
#define MORVI_PLATFORM_DOS_DOS_CALLS_H

#include <stdint.h>

const uint8_t DOS_INTERRUPT = 0x21;

const uint8_t DOS_SET_VECTOR = 0x25;
const uint8_t DOS_GET_VECTOR = 0x35;
const uint8_t DOS_OPEN_FILE = 0x3D;
const uint8_t DOS_CLOSE_FILE = 0x3E;
const uint8_t DOS_READ_FILE = 0x3F;
const uint8_t DOS_WRITE_FILE = 0x40;
const uint8_t DOS_SEEK_FILE = 0x42;
const uint8_t DOS_IOCTL = 0x44;
const uint8_t DOS_ALLOCATE_MEMORY = 0x48;
const uint8_t DOS_FREE_MEMORY = 0x49;
const uint8_t DOS_RESIZE_MEMORY = 0x4A;

const uint8_t OPEN_READ_ONLY = 0x00;
const uint8_t SEEK_FROM_START = 0x00;
const uint8_t SEEK_FROM_END = 0x02;
const uint8_t IOCTL_GET_DEVICE_INFO = 0x00;
const uint16_t DEVICE_INFO_CHARACTER_DEVICE = 0x0080; // else a file on a disk

const uint16_t STDOUT_HANDLE = 1;

struct FarPointer {
    uint16_t segment;
    uint16_t offset;
};

inline uint16_t dos_function(uint8_t function, uint8_t subfunction) {
    return static_cast<uint16_t>(function << 8 | subfunction);
}

inline FarPointer dos_get_vector(uint8_t vector) {
    uint16_t ax = dos_function(DOS_GET_VECTOR, vector);
    uint16_t offset;
    uint16_t segment;
    asm volatile("pushw %%es\n\t"
                 "int %[dos]\n\t"
                 "movw %%es, %w[segment]\n\t"
                 "popw %%es"
                 : "=b"(offset), [segment] "=c"(segment), "+a"(ax)
                 : [dos] "i"(DOS_INTERRUPT));
    return FarPointer{segment, offset};
}

inline void dos_set_vector(uint8_t vector, FarPointer handler) {
    uint16_t ax = dos_function(DOS_SET_VECTOR, vector);
    asm volatile("pushw %%ds\n\t"
                 "movw %w[segment], %%ds\n\t"
                 "int %[dos]\n\t"
                 "popw %%ds"
                 : "+a"(ax)
                 : [segment] "c"(handler.segment), "d"(handler.offset), [dos] "i"(DOS_INTERRUPT)
                 : "memory");
}

// A name in the program's segment; false when DOS refuses.
inline bool dos_open_read(const char *name, uint16_t *handle) {
    uint16_t ax = dos_function(DOS_OPEN_FILE, OPEN_READ_ONLY);
    bool failed;
    asm volatile(
        "int %[dos]"
        : "=@ccc"(failed), "+a"(ax)
        : "d"(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name))), [dos] "i"(DOS_INTERRUPT)
        : "memory");
    *handle = ax;
    return !failed;
}

inline void dos_close(uint16_t handle) {
    uint16_t ax = dos_function(DOS_CLOSE_FILE, 0);
    asm volatile("int %[dos]" : "+a"(ax) : "b"(handle), [dos] "i"(DOS_INTERRUPT) : "cc");
}

// Reads into segment:offset; false on a read error, else the count read (0 at the end).
inline bool dos_read(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count,
                     uint16_t *done) {
    uint16_t ax = dos_function(DOS_READ_FILE, 0);
    bool failed;
    asm volatile("pushw %%ds\n\t"
                 "movw %w[segment], %%ds\n\t"
                 "int %[dos]\n\t"
                 "popw %%ds"
                 : "=@ccc"(failed), "+a"(ax)
                 : "b"(handle), "c"(count),
                   "d"(offset), [segment] "S"(segment), [dos] "i"(DOS_INTERRUPT)
                 : "memory");
    *done = ax;
    return !failed;
}

inline void dos_write(uint16_t handle, const char *data, uint16_t count) {
    uint16_t ax = dos_function(DOS_WRITE_FILE, 0);
    asm volatile(
        "int %[dos]"
        : "+a"(ax)
        : "b"(handle), "c"(count),
          "d"(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data))), [dos] "i"(DOS_INTERRUPT)
        : "cc", "memory");
}

// Moves the file position; false when DOS refuses, else the new position.
inline bool dos_seek(uint16_t handle, uint8_t origin, uint32_t distance, uint32_t *position) {
    uint16_t ax = dos_function(DOS_SEEK_FILE, origin);
    uint16_t dx = static_cast<uint16_t>(distance);
    bool failed;
    asm volatile("int %[dos]"
                 : "=@ccc"(failed), "+a"(ax), "+d"(dx)
                 : "b"(handle),
                   "c"(static_cast<uint16_t>(distance >> 16)), [dos] "i"(DOS_INTERRUPT));
    *position = static_cast<uint32_t>(dx) << 16 | ax;
    return !failed;
}

inline bool dos_device_info(uint16_t handle, uint16_t *info) {
    uint16_t ax = dos_function(DOS_IOCTL, IOCTL_GET_DEVICE_INFO);
    uint16_t dx = 0;
    bool failed;
    asm volatile("int %[dos]"
                 : "=@ccc"(failed), "+a"(ax), "+d"(dx)
                 : "b"(handle), [dos] "i"(DOS_INTERRUPT));
    *info = dx;
    return !failed;
}

// False when DOS has no block of that many paragraphs.
inline bool dos_allocate(uint16_t paragraphs, uint16_t *segment) {
    uint16_t ax = dos_function(DOS_ALLOCATE_MEMORY, 0);
    uint16_t bx = paragraphs;
    bool failed;
    asm volatile("int %[dos]"
                 : "=@ccc"(failed), "+a"(ax), "+b"(bx)
                 : [dos] "i"(DOS_INTERRUPT)
                 : "memory");
    *segment = ax;
    return !failed;
}

inline void dos_free(uint16_t segment) {
    uint16_t ax = dos_function(DOS_FREE_MEMORY, 0);
    asm volatile("pushw %%es\n\t"
                 "movw %w[segment], %%es\n\t"
                 "int %[dos]\n\t"
                 "popw %%es"
                 : "+a"(ax)
                 : [segment] "b"(segment), [dos] "i"(DOS_INTERRUPT)
                 : "cc", "memory");
}

inline bool dos_resize(uint16_t segment, uint16_t paragraphs) {
    uint16_t ax = dos_function(DOS_RESIZE_MEMORY, 0);
    uint16_t bx = paragraphs;
    bool failed;
    asm volatile("pushw %%es\n\t"
                 "movw %w[segment], %%es\n\t"
                 "int %[dos]\n\t"
                 "popw %%es"
                 : "=@ccc"(failed), "+a"(ax), "+b"(bx)
                 : [segment] "c"(segment), [dos] "i"(DOS_INTERRUPT)
                 : "memory");
    return !failed;
}

#endif
