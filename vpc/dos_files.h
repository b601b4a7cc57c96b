// The files DOS opens for the program: host files by the name given, relative to the current
// directory, opened read only with the read-error fault of the simulated disk, or created new
// and written with its write-error fault (a full disk); and DOS's character devices (CON, NUL,
// AUX, PRN, COM1 to COM4, LPT1 to LPT3), which DOS finds by the name alone, with any extension
// and in any folder.
// References: the DOS interrupt list (INT 21h AH=3Dh, 3Eh, 3Fh, 40h, 41h, 42h, 4400h, 5Bh).
#ifndef MORVI_VPC_DOS_FILES_H
#define MORVI_VPC_DOS_FILES_H

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

#include "sim/fault.h"

namespace vpc {

constexpr uint16_t DOS_ERROR_FILE_NOT_FOUND = 0x02;
constexpr uint16_t DOS_ERROR_PATH_NOT_FOUND = 0x03;
constexpr uint16_t DOS_ERROR_ACCESS_DENIED = 0x05;
constexpr uint16_t DOS_ERROR_BAD_HANDLE = 0x06;
constexpr uint16_t DOS_ERROR_BAD_ACCESS_CODE = 0x0C;
constexpr uint16_t DOS_ERROR_SEEK = 0x19;
// A failed disk read; DOS then calls the critical-error handler.
constexpr uint16_t DOS_ERROR_READ_FAILED = 0x1E;
constexpr uint16_t DOS_ERROR_FILE_EXISTS = 0x50;

constexpr uint16_t FIRST_FILE_HANDLE = 5; // 0 to 4 are the standard devices

// Device information words (AH=44h AL=00h).
constexpr uint16_t DEVICE_INFO_FILE_ON_C = 0x0002;
constexpr uint16_t DEVICE_INFO_CHARACTER_DEVICE = 0x0080;
constexpr uint16_t DEVICE_INFO_CONSOLE = 0x80D3; // device, not EOF, special, stdin + stdout
constexpr uint16_t DEVICE_INFO_NUL = 0x8084;     // device, NUL
constexpr uint16_t DEVICE_INFO_SERIAL = 0x80C0;  // device, not EOF
constexpr uint16_t DEVICE_INFO_PRINTER = 0xA0C0; // device, not EOF, output until busy

enum class Device { None, Console, Null, Serial, Printer };

struct FileResult {
    bool ok;
    uint32_t value; // handle, byte count or position on success, else the DOS error code
};

// The device a DOS name opens, or Device::None for a disk file.
Device device_named(const std::string &name);

class DosFiles {
  public:
    explicit DosFiles(const std::vector<sim::Fault> &faults);
    ~DosFiles();
    DosFiles(const DosFiles &) = delete;
    DosFiles &operator=(const DosFiles &) = delete;
    // Read only (the image, a backup read back), or read/write for a log the program appends
    // to: a host file opened so may only be moved in and written, at its position.
    FileResult open(const std::string &name, uint8_t mode);
    // A new host file, never one that is there (a folder, FIFO or link among them); a device
    // name opens the device, as AH=3Dh does.
    FileResult create_new(const std::string &name);
    // Appends to a created file: short once a write-error fault's disk is full, carry clear as
    // DOS gives it. NUL takes every byte; a file opened read only takes none.
    FileResult write(uint16_t handle, const uint8_t *data, uint16_t count);
    // A host file only; a device, folder, FIFO or link is refused.
    FileResult remove(const std::string &name);
    // True when the name is a host file that a handle has open.
    bool is_open_by_name(const std::string &name) const;
    FileResult close(uint16_t handle);
    // A device reads as NUL does; reading CON, AUX or a COM port would wait (see waits_on_read).
    FileResult read(uint16_t handle, uint8_t *out, uint16_t count);
    // Moves on as if count bytes had been read (a read error the program chose to ignore);
    // returns the count a good read would have given.
    uint32_t skip(uint16_t handle, uint16_t count);
    // origin 0: start, 1: current position, 2: end. A device stays at 0.
    FileResult seek(uint16_t handle, uint8_t origin, int32_t offset);
    bool is_open(uint16_t handle) const { return files_.count(handle) != 0; }
    // For an open handle: a file the program created, which it only writes here.
    bool is_created(uint16_t handle) const { return files_.at(handle).descriptor >= 0; }
    // For an open handle: the log, opened read/write or created right after its read/write
    // open failed (as a program that appends does); "write-error:log" fills its disk.
    bool is_log(uint16_t handle) const { return files_.at(handle).log; }
    // For an open handle.
    Device device(uint16_t handle) const { return files_.at(handle).device; }
    size_t open_count() const { return files_.size(); }
    // For an open handle: its AH=44h AL=00h word.
    uint16_t device_info(uint16_t handle) const;
    // For an open handle: true when a read waits for a key or a byte from outside.
    bool waits_on_read(uint16_t handle) const;
    // For an open handle: the device's name as DOS knows it ("CON", "COM1"), or "".
    const std::string &device_name(uint16_t handle) const;

  private:
    struct File {
        std::vector<uint8_t> bytes;
        uint32_t position;
        Device device;
        std::string device_name;
        uint32_t pass;         // passes over the file begun so far
        bool last_read_failed; // the next read is the same one tried again
        int descriptor = -1;   // a created file's host file, else -1
        uint64_t written = 0;  // bytes a created file holds
        dev_t host_device = 0; // a host file's identity, to know it by another name
        ino_t host_inode = 0;
        bool log = false;
    };
    FileResult open_log(const std::string &name);
    FileResult write_log(File &file, const uint8_t *data, uint16_t count);
    uint32_t available(const File &file) const;
    FileResult add(File file);

    std::map<uint16_t, File> files_;
    std::vector<sim::Fault> faults_;
    std::string failed_read_write_open_; // the last name a read/write open did not find
};

} // namespace vpc

#endif
