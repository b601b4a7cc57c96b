// The DOS services MORVI.EXE uses, one wrapper per INT 21h function, each one call of
// dos_interrupt, kept out of line (dos_calls.cpp).
// References: Ralf Brown's Interrupt List, INT 21h; MS-DOS Programmer's Reference.
#ifndef MORVI_PLATFORM_DOS_DOS_CALLS_H
#define MORVI_PLATFORM_DOS_DOS_CALLS_H

#include "platform/dos/interrupt_call.h"

#include <stdint.h>

const uint8_t DOS_GET_DEFAULT_DRIVE = 0x19;
const uint8_t DOS_SET_VECTOR = 0x25;
const uint8_t DOS_GET_VERSION = 0x30;
const uint8_t DOS_GET_SET_STATE = 0x33;
const uint8_t DOS_GET_VECTOR = 0x35;
const uint8_t DOS_OPEN_FILE = 0x3D;
const uint8_t DOS_CLOSE_FILE = 0x3E;
const uint8_t DOS_READ_FILE = 0x3F;
const uint8_t DOS_WRITE_FILE = 0x40;
const uint8_t DOS_SEEK_FILE = 0x42;
const uint8_t DOS_DELETE_FILE = 0x41;
const uint8_t DOS_IOCTL = 0x44;
const uint8_t DOS_ALLOCATE_MEMORY = 0x48;
const uint8_t DOS_FREE_MEMORY = 0x49;
const uint8_t DOS_RESIZE_MEMORY = 0x4A;
const uint8_t DOS_CREATE_NEW_FILE = 0x5B; // DOS 3.0 and later
const uint8_t DOS_GET_DATE = 0x2A;
const uint8_t DOS_GET_TIME = 0x2C;
const uint8_t DOS_GET_FREE_SPACE = 0x36;
const uint8_t DOS_FILE_ATTRIBUTES = 0x43;
const uint8_t DOS_DUPLICATE_HANDLE = 0x45;
const uint8_t DOS_TRUE_NAME = 0x60;   // DOS 3.0 and later
const uint8_t DOS_COMMIT_FILE = 0x68; // DOS 3.3 and later

const uint8_t STATE_TRUE_VERSION = 0x06;       // DOS 5 and later
const uint8_t TRUE_VERSION_UNSUPPORTED = 0xFF; // AL from a DOS before 5
const uint8_t OPEN_READ_ONLY = 0x00;
const uint8_t OPEN_READ_WRITE = 0x02;
const uint8_t SEEK_FROM_START = 0x00;
const uint8_t SEEK_FROM_END = 0x02;
const uint8_t IOCTL_GET_DEVICE_INFO = 0x00;
const uint8_t IOCTL_GET_LOGICAL_DRIVE_MAP = 0x0E;     // DOS 3.2 and later
const uint8_t DRIVE_ONLY_LETTER = 0;                  // 440Eh: the drive has one letter only
const uint16_t DEVICE_INFO_CHARACTER_DEVICE = 0x0080; // else a file on a disk
const uint16_t CREATE_ATTRIBUTES_NORMAL = 0x0000;     // not read-only, hidden or system
const uint16_t DOS_ERROR_FILE_EXISTS = 0x50;
const uint8_t ATTRIBUTES_GET = 0x00;
const uint16_t FREE_SPACE_INVALID_DRIVE = 0xFFFF; // AX from AH=36h
const uint8_t TRUE_NAME_BYTES = 128;              // what AH=60h may write

const uint16_t STDOUT_HANDLE = 1;

struct FarPointer {
    uint16_t segment;
    uint16_t offset;
};

inline uint16_t near_address(const void *pointer) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

struct DosVersion {
    uint8_t major;
    uint8_t minor; // hundredths: 3.10 is {3, 10}
};

// The version DOS reports to programs, which SETVER or a DOS box may change.
DosVersion dos_version(void);
// The version DOS really is; false before DOS 5, which does not know the call.
bool dos_true_version(DosVersion *version);

FarPointer dos_get_vector(uint8_t vector);
void dos_set_vector(uint8_t vector, FarPointer handler);

// A name in the program's data segment; false when DOS refuses.
bool dos_open_read(const char *name, uint16_t *handle);
bool dos_open_read_write(const char *name, uint16_t *handle);
// A new file, never one that exists; false when DOS refuses, with its error code in *result
// (DOS_ERROR_FILE_EXISTS for a name that is there), else the handle.
bool dos_create_new(const char *name, uint16_t *result);
bool dos_delete(const char *name);
bool dos_close(uint16_t handle);
// Reads into segment:offset; false on a read error, else the count read (0 at the end).
bool dos_read(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count, uint16_t *done);
void dos_write(uint16_t handle, const char *data, uint16_t count);
// Writes from segment:offset; false on a write error, else the count written (less than asked
// on a full disk).
bool dos_write_far(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count,
                   uint16_t *done);
// Moves the file position; false when DOS refuses, else the new position.
bool dos_seek(uint16_t handle, uint8_t origin, uint32_t distance, uint32_t *position);
bool dos_device_info(uint16_t handle, uint16_t *info);
// DOS's date and time of day.
void dos_date_time(uint16_t *year, uint8_t *month, uint8_t *day, uint8_t *hour, uint8_t *minute,
                   uint8_t *second);
// AH=36h for drive number drive (0 the default, 1 for A:): bytes per cluster and free clusters;
// false for a drive DOS does not know.
bool dos_free_space(uint8_t drive, uint32_t *cluster_bytes, uint16_t *free_clusters);
// AX=4300h: true when a file or a folder of that name exists.
bool dos_name_exists(const char *name);
// AH=60h: the name as DOS resolves it, into TRUE_NAME_BYTES bytes; false when DOS refuses.
bool dos_true_name(const char *name, char *resolved);
// AH=68h: what DOS holds of the file goes to the disk, its directory entry too.
bool dos_commit(uint16_t handle);
// AH=45h: a second handle of the same file; closing it flushes as a close does.
bool dos_duplicate(uint16_t handle, uint16_t *duplicate);
// The default drive: 0 for A:, 1 for B:.
uint8_t dos_default_drive(void);
// For drive number drive (1 for A:): DRIVE_ONLY_LETTER, or the number of the letter DOS last
// served the drive's physical drive under; false when DOS cannot tell.
bool dos_logical_drive_map(uint8_t drive, uint8_t *served_as);

// False when DOS has no block of that many paragraphs.
bool dos_allocate(uint16_t paragraphs, uint16_t *segment);
void dos_free(uint16_t segment);
bool dos_resize(uint16_t segment, uint16_t paragraphs);

#endif
