#include "vpc/dos_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace vpc {

namespace {

constexpr uint8_t ACCESS_MODE_MASK = 0x07;
constexpr uint8_t ACCESS_READ_ONLY = 0x00;
constexpr uint64_t BLOCK_BYTES = 65536;
constexpr uint64_t HALF_BYTES = 32768;
constexpr uint8_t SEEK_FROM_START = 0;
constexpr uint8_t SEEK_FROM_CURRENT = 1;
constexpr uint8_t SEEK_FROM_END = 2;

} // namespace

DosFiles::DosFiles(const std::vector<sim::Fault> &faults) {
    for (const sim::Fault &fault : faults) {
        if (fault.kind == sim::FaultKind::ReadError) {
            failing_blocks_.push_back(fault.block);
        }
    }
}

FileResult DosFiles::open(const std::string &name, uint8_t mode) {
    if ((mode & ACCESS_MODE_MASK) != ACCESS_READ_ONLY) {
        return {false, DOS_ERROR_BAD_ACCESS_CODE};
    }
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0) {
        return {false, DOS_ERROR_FILE_NOT_FOUND};
    }
    std::ifstream in(name, std::ios::binary);
    if (S_ISDIR(status.st_mode) || !in) {
        return {false, DOS_ERROR_ACCESS_DENIED};
    }
    File file{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), 0};
    uint16_t handle = FIRST_FILE_HANDLE;
    while (files_.count(handle) != 0) {
        ++handle;
    }
    files_.emplace(handle, std::move(file));
    return {true, handle};
}

FileResult DosFiles::close(uint16_t handle) {
    return files_.erase(handle) != 0 ? FileResult{true, 0}
                                     : FileResult{false, DOS_ERROR_BAD_HANDLE};
}

bool DosFiles::read_fails(uint64_t position, uint64_t length) const {
    for (const uint32_t block : failing_blocks_) {
        const uint64_t start = block * BLOCK_BYTES;
        if (position < start + HALF_BYTES && start < position + length) {
            return true;
        }
    }
    return false;
}

FileResult DosFiles::read(uint16_t handle, uint8_t *out, uint16_t count) {
    auto found = files_.find(handle);
    if (found == files_.end()) {
        return {false, DOS_ERROR_BAD_HANDLE};
    }
    File &file = found->second;
    const uint32_t size = uint32_t(file.bytes.size());
    const uint32_t available = file.position < size ? size - file.position : 0;
    const uint32_t got = std::min<uint32_t>(count, available);
    if (read_fails(file.position, got)) {
        return {false, DOS_ERROR_READ_FAILED};
    }
    std::copy_n(file.bytes.begin() + file.position, got, out);
    file.position += got;
    return {true, got};
}

FileResult DosFiles::seek(uint16_t handle, uint8_t origin, int32_t offset) {
    auto found = files_.find(handle);
    if (found == files_.end()) {
        return {false, DOS_ERROR_BAD_HANDLE};
    }
    File &file = found->second;
    int64_t base = 0;
    if (origin == SEEK_FROM_CURRENT) {
        base = file.position;
    } else if (origin == SEEK_FROM_END) {
        base = int64_t(file.bytes.size());
    } else if (origin != SEEK_FROM_START) {
        return {false, DOS_ERROR_SEEK};
    }
    const int64_t target = base + offset;
    if (target < 0 || target > int64_t(UINT32_MAX)) {
        return {false, DOS_ERROR_SEEK};
    }
    file.position = uint32_t(target);
    return {true, file.position};
}

} // namespace vpc
