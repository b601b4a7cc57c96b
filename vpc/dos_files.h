// The files DOS opens for the program: host files by the name given, relative to the current
// directory, opened read only with the read-error and image-changes faults of the simulated
// disk, or created new and written with its write-error fault and its free space; and DOS's
// character devices (CON, NUL, AUX, PRN, COM1 to COM4, LPT1 to LPT3), which DOS finds by the
// name alone, with any extension and in any folder.
//
// What the program writes stays in DOS's buffers until the handle is closed or committed, or a
// duplicate of it is closed: only then does it reach the host file, which so holds what a disk
// would hold after a power cut. Handles that a duplicate made share one open file, its position
// and its buffers, as they share DOS's file table entry.
// References: the DOS interrupt list (INT 21h AH=36h, 3Dh, 3Eh, 3Fh, 40h, 41h, 42h, 4300h,
// 4400h, 45h, 5Bh, 68h).
#ifndef MORVI_VPC_DOS_FILES_H
#define MORVI_VPC_DOS_FILES_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "sim/fault.h"

namespace vpc {

constexpr uint16_t DOS_ERROR_FILE_NOT_FOUND = 0x02;
constexpr uint16_t DOS_ERROR_PATH_NOT_FOUND = 0x03;
constexpr uint16_t DOS_ERROR_TOO_MANY_OPEN_FILES = 0x04;
constexpr uint16_t DOS_ERROR_ACCESS_DENIED = 0x05;
constexpr uint16_t DOS_ERROR_BAD_HANDLE = 0x06;
constexpr uint16_t DOS_ERROR_BAD_ACCESS_CODE = 0x0C;
constexpr uint16_t DOS_ERROR_SEEK = 0x19;
// A failed disk read; DOS then calls the critical-error handler.
constexpr uint16_t DOS_ERROR_READ_FAILED = 0x1E;
constexpr uint16_t DOS_ERROR_FILE_EXISTS = 0x50;

constexpr uint16_t FIRST_FILE_HANDLE = 5;  // 0 to 4 are the standard devices
constexpr uint16_t HANDLE_TABLE_SIZE = 20; // the PSP's handle table

// File attributes (AH=43h AL=00h).
constexpr uint16_t ATTRIBUTE_READ_ONLY = 0x01;
constexpr uint16_t ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint16_t ATTRIBUTE_ARCHIVE = 0x20;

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
    // disk_free: the bytes the disk has free (sim::DISK_FREE_UNLIMITED for no limit).
    DosFiles(const std::vector<sim::Fault> &faults, uint64_t disk_free);
    ~DosFiles();
    DosFiles(const DosFiles &) = delete;
    DosFiles &operator=(const DosFiles &) = delete;
    // Read only (the image, a backup read back), or read/write for a log the program appends
    // to: a host file opened so may only be moved in and written, at its position.
    FileResult open(const std::string &name, uint8_t mode);
    // A new host file, never one that is there (a folder, FIFO or link among them); a device
    // name opens the device, as AH=3Dh does.
    FileResult create_new(const std::string &name);
    // Appends to a created file (at the position of the log): short once a write-error fault's
    // disk is full or the disk's free space is taken, carry clear as DOS gives it. NUL takes
    // every byte; a file opened read only takes none.
    FileResult write(uint16_t handle, const uint8_t *data, uint16_t count);
    // AH=45h: a second handle of the same open file.
    FileResult duplicate(uint16_t handle);
    // AH=68h: what the handle's file holds reaches the host file.
    FileResult commit(uint16_t handle);
    // The host's view of a name (AH=43h AL=00h): ATTRIBUTE_* in value.
    FileResult attributes(const std::string &name) const;
    // Bytes the disk has free now.
    uint64_t free_bytes() const;
    // What DOS writes when the program ends or the rig stops it: every open file's buffers.
    void flush_all();
    // The power went: what the buffers held is lost, the host files keep what they had.
    void cut_power();
    // A host file only; a device, folder, FIFO or link is refused. Its bytes are free again.
    FileResult remove(const std::string &name);
    // True when the name is a host file that a handle has open.
    bool is_open_by_name(const std::string &name) const;
    // Commits the file; the last of its handles closes it.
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
    bool is_created(uint16_t handle) const { return files_.at(handle)->descriptor >= 0; }
    // For an open handle: the log, opened read/write or created right after its read/write
    // open failed (as a program that appends does); "write-error:log" fills its disk.
    bool is_log(uint16_t handle) const { return files_.at(handle)->log; }
    // For an open handle.
    Device device(uint16_t handle) const { return files_.at(handle)->device; }
    // For an open handle: bytes written that have not reached the host file yet.
    uint64_t unwritten(uint16_t handle) const;
    // For an open handle: the drive letter its name gave, or 0 for the default drive.
    char drive(uint16_t handle) const { return files_.at(handle)->drive; }
    size_t open_count() const { return files_.size(); }
    // For an open handle: its AH=44h AL=00h word.
    uint16_t device_info(uint16_t handle) const;
    // For an open handle: true when a read waits for a key or a byte from outside.
    bool waits_on_read(uint16_t handle) const;
    // For an open handle: the device's name as DOS knows it ("CON", "COM1"), or "".
    const std::string &device_name(uint16_t handle) const;

  private:
    // Bytes written at offset that are still in DOS's buffers.
    struct Unwritten {
        uint64_t offset;
        std::vector<uint8_t> bytes;
    };
    struct File {
        std::vector<uint8_t> bytes; // a file opened read only: what it holds
        uint32_t position = 0;
        Device device = Device::None;
        std::string device_name;
        uint32_t pass = 0;             // passes over the file begun so far
        bool last_read_failed = false; // the next read is the same one tried again
        int descriptor = -1;           // a written file's host file, else -1
        uint64_t written = 0;          // bytes a created file holds
        uint64_t size = 0;             // a written file's size as the program sees it
        std::vector<Unwritten> unwritten;
        dev_t host_device = 0; // a host file's identity, to know it by another name
        ino_t host_inode = 0;
        bool log = false;
        char drive = 0;
    };
    struct Change {
        dev_t host_device;
        ino_t host_inode;
        uint64_t offset;
    };
    FileResult open_log(const std::string &name);
    uint32_t available(const File &file) const;
    FileResult add(std::shared_ptr<File> file);
    void write_out(File &file);
    void change_image(File &file);
    static void apply_change(File &file, uint64_t offset);

    std::map<uint16_t, std::shared_ptr<File>> files_;
    std::vector<sim::Fault> faults_;
    uint64_t disk_free_;
    uint64_t grown_ = 0; // bytes the program's writes added to the disk
    uint64_t freed_ = 0; // bytes of the files it deleted
    bool power_cut_ = false;
    std::vector<Change> changes_;        // image-changes faults done to the disk so far
    std::string failed_read_write_open_; // the last name a read/write open did not find
};

} // namespace vpc

#endif
