// The files DOS opens for the program: host files by the name given, relative to the current
// directory, read only, with the read-error fault of the simulated disk.
// References: the DOS interrupt list (INT 21h AH=3Dh, 3Eh, 3Fh, 42h).
#ifndef MORVI_VPC_DOS_FILES_H
#define MORVI_VPC_DOS_FILES_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/fault.h"

namespace vpc {

constexpr uint16_t DOS_ERROR_FILE_NOT_FOUND = 0x02;
constexpr uint16_t DOS_ERROR_ACCESS_DENIED = 0x05;
constexpr uint16_t DOS_ERROR_BAD_HANDLE = 0x06;
constexpr uint16_t DOS_ERROR_BAD_ACCESS_CODE = 0x0C;
constexpr uint16_t DOS_ERROR_SEEK = 0x19;
// A failed disk read; DOS then calls the critical-error handler.
constexpr uint16_t DOS_ERROR_READ_FAILED = 0x1E;

constexpr uint16_t FIRST_FILE_HANDLE = 5; // 0 to 4 are the standard devices

struct FileResult {
    bool ok;
    uint32_t value; // handle, byte count or position on success, else the DOS error code
};

class DosFiles {
  public:
    explicit DosFiles(const std::vector<sim::Fault> &faults);
    FileResult open(const std::string &name, uint8_t mode);
    FileResult close(uint16_t handle);
    FileResult read(uint16_t handle, uint8_t *out, uint16_t count);
    // origin 0: start, 1: current position, 2: end.
    FileResult seek(uint16_t handle, uint8_t origin, int32_t offset);
    bool is_open(uint16_t handle) const { return files_.count(handle) != 0; }
    size_t open_count() const { return files_.size(); }

  private:
    struct File {
        std::vector<uint8_t> bytes;
        uint32_t position;
    };
    bool read_fails(uint64_t position, uint64_t length) const;

    std::map<uint16_t, File> files_;
    std::vector<uint32_t> failing_blocks_;
};

} // namespace vpc

#endif
