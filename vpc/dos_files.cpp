#include "vpc/dos_files.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

#include "sim/host_file.h"

namespace vpc {

namespace {

constexpr uint8_t ACCESS_MODE_MASK = 0x07;
constexpr uint8_t ACCESS_READ_ONLY = 0x00;
constexpr uint8_t SEEK_FROM_START = 0;
constexpr uint8_t SEEK_FROM_CURRENT = 1;
constexpr uint8_t SEEK_FROM_END = 2;

struct DeviceName {
    const char *name;
    Device device;
};

const DeviceName DEVICE_NAMES[] = {
    {"CON", Device::Console},  {"NUL", Device::Null},     {"AUX", Device::Serial},
    {"COM1", Device::Serial},  {"COM2", Device::Serial},  {"COM3", Device::Serial},
    {"COM4", Device::Serial},  {"PRN", Device::Printer},  {"LPT1", Device::Printer},
    {"LPT2", Device::Printer}, {"LPT3", Device::Printer},
};

// "C:\X\com1.txt" -> "COM1": the last part of the path, without its extension, in upper case.
std::string base_name(const std::string &name) {
    std::string part = name;
    if (!part.empty() && part.back() == ':') {
        part.pop_back(); // "PRN:" names the device too
    }
    const size_t folder = part.find_last_of("\\/:");
    if (folder != std::string::npos) {
        part = part.substr(folder + 1);
    }
    part = part.substr(0, part.find('.'));
    for (char &c : part) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return part;
}

} // namespace

Device device_named(const std::string &name) {
    const std::string base = base_name(name);
    for (const DeviceName &entry : DEVICE_NAMES) {
        if (base == entry.name) {
            return entry.device;
        }
    }
    return Device::None;
}

DosFiles::DosFiles(const std::vector<sim::Fault> &faults) : faults_(faults) {}

FileResult DosFiles::open(const std::string &name, uint8_t mode) {
    if ((mode & ACCESS_MODE_MASK) != ACCESS_READ_ONLY) {
        return {false, DOS_ERROR_BAD_ACCESS_CODE};
    }
    File file{{}, 0, device_named(name), "", 0, false};
    if (file.device != Device::None) {
        file.device_name = base_name(name);
    } else {
        struct stat status {};
        if (::stat(name.c_str(), &status) != 0) {
            return {false, DOS_ERROR_FILE_NOT_FOUND};
        }
        // A folder, or a host FIFO or device that no DOS disk could hold.
        std::string problem;
        if (!sim::check_input_file(name, problem) || !sim::read_host_file(name, file.bytes)) {
            return {false, DOS_ERROR_ACCESS_DENIED};
        }
    }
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

uint32_t DosFiles::available(const File &file) const {
    const uint32_t size = uint32_t(file.bytes.size());
    return file.position < size ? size - file.position : 0;
}

FileResult DosFiles::read(uint16_t handle, uint8_t *out, uint16_t count) {
    auto found = files_.find(handle);
    if (found == files_.end()) {
        return {false, DOS_ERROR_BAD_HANDLE};
    }
    File &file = found->second;
    if (file.position == 0 && !file.last_read_failed) {
        ++file.pass;
    }
    const uint32_t got = std::min<uint32_t>(count, available(file));
    file.last_read_failed = sim::read_error_hits(faults_, file.pass, file.position, got);
    if (file.last_read_failed) {
        return {false, DOS_ERROR_READ_FAILED};
    }
    std::copy_n(file.bytes.begin() + file.position, got, out);
    file.position += got;
    return {true, got};
}

uint32_t DosFiles::skip(uint16_t handle, uint16_t count) {
    File &file = files_.at(handle);
    const uint32_t got = std::min<uint32_t>(count, available(file));
    file.position += got;
    file.last_read_failed = false;
    return got;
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
    if (file.device != Device::None) {
        return {true, 0};
    }
    const int64_t target = base + offset;
    if (target < 0 || target > int64_t(UINT32_MAX)) {
        return {false, DOS_ERROR_SEEK};
    }
    file.position = uint32_t(target);
    return {true, file.position};
}

uint16_t DosFiles::device_info(uint16_t handle) const {
    switch (files_.at(handle).device) {
    case Device::Console:
        return DEVICE_INFO_CONSOLE;
    case Device::Null:
        return DEVICE_INFO_NUL;
    case Device::Serial:
        return DEVICE_INFO_SERIAL;
    case Device::Printer:
        return DEVICE_INFO_PRINTER;
    case Device::None:
        break;
    }
    return DEVICE_INFO_FILE_ON_C;
}

bool DosFiles::waits_on_read(uint16_t handle) const {
    const Device device = files_.at(handle).device;
    return device == Device::Console || device == Device::Serial;
}

const std::string &DosFiles::device_name(uint16_t handle) const {
    return files_.at(handle).device_name;
}

} // namespace vpc
