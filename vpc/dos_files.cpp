/*
 * Keeps a table from DOS handles to shared File records and answers each file call from it. A file
 * opened read only is loaded whole into memory, and read() copies from there; write() only queues
 * chunks, which write_out() later puts into the host file on commit, close or flush. grown_ and
 * freed_ follow what the program does to the disk's free space, and changes_ remembers image
 * changes for later opens. Calls that return a FileResult report an unknown handle as a DOS error,
 * while the small queries and skip() need a handle that is open.
 */
#include "vpc/dos_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "sim/host_file.h"
#include "sim/machine_config.h"
#include "vpc/dos_names.h"

namespace vpc {

namespace {

// Keeps the access bits and drops the sharing and inheritance bits above them: mode 42h opens as
// 02h, read/write.
constexpr uint8_t ACCESS_MODE_MASK = 0x07;
constexpr uint8_t ACCESS_READ_ONLY = 0x00;
constexpr uint8_t ACCESS_READ_WRITE = 0x02;
constexpr uint8_t SEEK_FROM_START = 0;
constexpr uint8_t SEEK_FROM_CURRENT = 1;
constexpr uint8_t SEEK_FROM_END = 2;
constexpr mode_t CREATED_FILE_MODE = 0666; // less the umask
constexpr char NO_DRIVE = 0;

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
    // This has to go first: the search below also stops at a colon, and a trailing one would leave
    // an empty name.
    if (!part.empty() && part.back() == ':') {
        part.pop_back(); // "PRN:" names the device too
    }
    const size_t folder = part.find_last_of("\\/:");
    if (folder != std::string::npos) {
        part = part.substr(folder + 1);
    }
    // Cut only after the folders are gone, so a dot in a folder's name does no harm: "C:\A.B\CON"
    // still gives "CON". Without a dot the whole part stays.
    part = part.substr(0, part.find('.'));
    for (char &c : part) {
        // toupper() is undefined for negative values, which a plain char above 7Fh may have.
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return part;
}

// What DOS says when it cannot create a file there.
uint16_t create_error(int error) {
    if (error == EEXIST) {
        return DOS_ERROR_FILE_EXISTS;
    }
    // Creating a file makes a missing name, so ENOENT here means that a folder on the way is
    // missing, not the file.
    return error == ENOENT || error == ENOTDIR ? DOS_ERROR_PATH_NOT_FOUND : DOS_ERROR_ACCESS_DENIED;
}

// Writes length bytes at offset; what the host disk did not take is lost, as DOS's later write
// of its buffers would lose it.
void write_host_at(int descriptor, uint64_t offset, const uint8_t *data, size_t length) {
    size_t done = 0;
    while (done < length) {
        // pwrite() may take only part of the data, so the loop goes on from what was done. A
        // signal's interruption is tried again; any other error, or no progress, ends it.
        const ssize_t count =
            ::pwrite(descriptor, data + done, length - done, off_t(offset + done));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        done += size_t(count);
    }
}

// Device and inode together identify a host file whatever path or link led to it.
bool same_file(dev_t device, ino_t inode, const struct stat &status) {
    return device == status.st_dev && inode == status.st_ino;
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

DosFiles::DosFiles(const std::vector<sim::Fault> &faults, uint64_t disk_free)
    : faults_(faults), disk_free_(disk_free) {}

// What DOS still buffers is not written here: the rig writes it out itself unless the power went.
DosFiles::~DosFiles() {
    std::set<const File *> closed;
    for (const auto &[handle, file] : files_) {
        if (file->descriptor >= 0 && closed.insert(file.get()).second) {
            ::close(file->descriptor);
        }
    }
}

// Gives the lowest free handle, as DOS does: with 5 and 7 taken the next is 6. Handles 5 to 19 can
// be given out; reaching 20 means the table is full.
FileResult DosFiles::add(std::shared_ptr<File> file) {
    uint16_t handle = FIRST_FILE_HANDLE;
    while (files_.count(handle) != 0) {
        ++handle;
    }
    if (handle >= HANDLE_TABLE_SIZE) {
        if (file->descriptor >= 0) {
            ::close(file->descriptor);
        }
        return {false, DOS_ERROR_TOO_MANY_OPEN_FILES};
    }
    files_.emplace(handle, std::move(file));
    return {true, handle};
}

FileResult DosFiles::open(const std::string &name, uint8_t mode) {
    const uint8_t access = mode & ACCESS_MODE_MASK;
    // Read/write on a disk file means a log; a device opened read/write goes on below with the
    // read-only opens. Write-only access is refused with 0Ch, for devices too.
    if (access == ACCESS_READ_WRITE && device_named(name) == Device::None) {
        return open_log(name);
    }
    if (access != ACCESS_READ_ONLY && access != ACCESS_READ_WRITE) {
        return {false, DOS_ERROR_BAD_ACCESS_CODE};
    }
    auto file = std::make_shared<File>();
    file->device = device_named(name);
    if (file->device != Device::None) {
        file->device_name = base_name(name);
    } else {
        struct stat status {};
        if (::stat(name.c_str(), &status) != 0) {
            return {false, DOS_ERROR_FILE_NOT_FOUND};
        }
        // A folder, or a host FIFO or device that no DOS disk could hold.
        std::string problem;
        if (!sim::check_input_file(name, problem) || !sim::read_host_file(name, file->bytes)) {
            return {false, DOS_ERROR_ACCESS_DENIED};
        }
        file->host_device = status.st_dev;
        file->host_inode = status.st_ino;
        file->drive = drive_of(name, NO_DRIVE);
        // The host file itself never gets the changed bit, so a fresh copy of its bytes needs each
        // earlier change made again.
        for (const Change &change : changes_) {
            if (same_file(change.host_device, change.host_inode, status)) {
                apply_change(*file, change.offset);
            }
        }
    }
    return add(std::move(file));
}

FileResult DosFiles::open_log(const std::string &name) {
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0) {
        // Remembered for create_new(): a program that appends tries this open first and creates
        // the file when it fails.
        failed_read_write_open_ = name;
        return {false, DOS_ERROR_FILE_NOT_FOUND};
    }
    // Checked before the open, because opening a FIFO or a device could block or have effects of
    // its own.
    if (!S_ISREG(status.st_mode)) {
        return {false, DOS_ERROR_ACCESS_DENIED};
    }
    const int descriptor = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0) {
        return {false, DOS_ERROR_ACCESS_DENIED};
    }
    auto file = std::make_shared<File>();
    file->descriptor = descriptor;
    // The position stays 0, so the program has to seek to the end before it appends. The size
    // tells write() which bytes are growth and seek() where the end is.
    file->size = uint64_t(status.st_size);
    file->host_device = status.st_dev;
    file->host_inode = status.st_ino;
    file->log = true;
    file->drive = drive_of(name, NO_DRIVE);
    return add(std::move(file));
}

FileResult DosFiles::create_new(const std::string &name) {
    // The name must be spelled just as in the failed open. It is cleared whatever the outcome, so
    // only the very next create can become the log.
    const bool log = name == failed_read_write_open_;
    failed_read_write_open_.clear();
    auto file = std::make_shared<File>();
    file->device = device_named(name);
    if (file->device != Device::None) {
        file->device_name = base_name(name);
        return add(std::move(file));
    }
    // O_EXCL takes any name that is there as existing, so no host FIFO is ever opened.
    const int descriptor =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, CREATED_FILE_MODE);
    if (descriptor < 0) {
        return {false, create_error(errno)};
    }
    struct stat status {};
    ::fstat(descriptor, &status);
    file->descriptor = descriptor;
    file->host_device = status.st_dev;
    file->host_inode = status.st_ino;
    file->log = log;
    file->drive = drive_of(name, NO_DRIVE);
    return add(std::move(file));
}

uint64_t DosFiles::free_bytes() const {
    if (disk_free_ == sim::DISK_FREE_UNLIMITED) {
        return sim::DISK_FREE_UNLIMITED;
    }
    // The freed bytes are capped so that the sum stops at DISK_FREE_UNLIMITED instead of wrapping.
    // With 1000 bytes free at the start, 300 freed and 500 grown, 800 are left.
    const uint64_t total = disk_free_ + std::min(freed_, sim::DISK_FREE_UNLIMITED - disk_free_);
    return total > grown_ ? total - grown_ : 0;
}

FileResult DosFiles::write(uint16_t handle, const uint8_t *data, uint16_t count) {
    auto found = files_.find(handle);
    if (found == files_.end()) {
        return {false, DOS_ERROR_BAD_HANDLE};
    }
    File &file = *found->second;
    if (file.device == Device::Null) {
        return {true, count};
    }
    // Besides files opened read only, the devices other than NUL have no descriptor and end here
    // too.
    if (file.descriptor < 0) {
        return {false, DOS_ERROR_ACCESS_DENIED};
    }
    if (file.log && sim::log_disk_full(faults_)) {
        return {true, 0}; // a full disk: short, carry clear, as DOS gives it
    }
    uint64_t taken = count;
    if (!file.log) {
        // The fault's room depends on the bytes written so far, so the write that crosses the
        // limit is cut short. The log is left out, since its own fault was handled above.
        taken = std::min(taken, sim::write_error_room(faults_, file.written));
    }
    // Only what goes past the file's end takes room on the disk.
    const uint64_t end = file.position + taken;
    if (end > file.size) {
        const uint64_t room = free_bytes();
        if (end - file.size > room) {
            // At position 90 of a 100-byte file with 20 bytes of room, a write of 50 would end at
            // 140. The last byte that fits is at 120, so 30 are taken. A position already past
            // that point takes nothing.
            const uint64_t last = file.size + room;
            taken = last > file.position ? last - file.position : 0;
        }
    }
    if (taken > 0) {
        std::vector<Unwritten> &pending = file.unwritten;
        // A write that follows straight on from the last chunk extends it. After a seek a new
        // chunk starts, and chunks go out in the order written, so a later write over the same
        // bytes wins.
        if (!pending.empty() &&
            pending.back().offset + pending.back().bytes.size() == file.position) {
            pending.back().bytes.insert(pending.back().bytes.end(), data, data + taken);
        } else {
            pending.push_back(Unwritten{file.position, std::vector<uint8_t>(data, data + taken)});
        }
    }
    file.position += uint32_t(taken);
    if (file.position > file.size) {
        // Overwritten bytes cost no space: 30 bytes at position 90 of a 100-byte file count as 20.
        grown_ += file.position - file.size;
        file.size = file.position;
    }
    file.written += taken;
    return {true, uint32_t(taken)};
}

void DosFiles::write_out(File &file) {
    // Once the power is cut, nothing reaches the host any more, not even through a later commit,
    // close or flush.
    if (power_cut_) {
        return;
    }
    // Files opened read only and devices never have chunks, so their descriptor of -1 is not used
    // here.
    for (const Unwritten &chunk : file.unwritten) {
        write_host_at(file.descriptor, chunk.offset, chunk.bytes.data(), chunk.bytes.size());
    }
    file.unwritten.clear();
}

uint64_t DosFiles::unwritten(uint16_t handle) const {
    uint64_t bytes = 0;
    for (const Unwritten &chunk : files_.at(handle)->unwritten) {
        bytes += chunk.bytes.size();
    }
    return bytes;
}

FileResult DosFiles::duplicate(uint16_t handle) {
    auto found = files_.find(handle);
    if (found == files_.end()) {
        return {false, DOS_ERROR_BAD_HANDLE};
    }
    // Only the table gains an entry. The File's reference count then tells close() whether another
    // handle still needs it.
    return add(found->second);
}

FileResult DosFiles::commit(uint16_t handle) {
    auto found = files_.find(handle);
    if (found == files_.end()) {
        return {false, DOS_ERROR_BAD_HANDLE};
    }
    write_out(*found->second);
    return {true, 0};
}

void DosFiles::flush_all() {
    // A file with two handles comes up twice; the second time its buffers are already empty.
    for (auto &[handle, file] : files_) {
        write_out(*file);
    }
}

void DosFiles::cut_power() {
    // The flag stays set, so bytes the program writes after this are lost as well.
    power_cut_ = true;
    for (auto &[handle, file] : files_) {
        file->unwritten.clear();
    }
}

FileResult DosFiles::attributes(const std::string &name) const {
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0) {
        return {false, errno == ENOTDIR ? DOS_ERROR_PATH_NOT_FOUND : DOS_ERROR_FILE_NOT_FOUND};
    }
    if (S_ISDIR(status.st_mode)) {
        return {true, ATTRIBUTE_DIRECTORY};
    }
    // Read-only is what the host's permissions say for the user running the rig: a file that user
    // cannot write gives 21h, any other 20h.
    const bool read_only = ::access(name.c_str(), W_OK) != 0;
    return {true, uint32_t(ATTRIBUTE_ARCHIVE | (read_only ? ATTRIBUTE_READ_ONLY : 0))};
}

FileResult DosFiles::remove(const std::string &name) {
    if (device_named(name) != Device::None) {
        return {false, DOS_ERROR_ACCESS_DENIED};
    }
    struct stat status {};
    // lstat() looks at a link itself and not at its target, so the test for a regular file below
    // refuses links.
    if (::lstat(name.c_str(), &status) != 0) {
        return {false, DOS_ERROR_FILE_NOT_FOUND};
    }
    if (!S_ISREG(status.st_mode) || ::unlink(name.c_str()) != 0) {
        return {false, DOS_ERROR_ACCESS_DENIED};
    }
    // The size was read before the unlink, and free_bytes() adds it to the disk's room.
    freed_ += uint64_t(status.st_size);
    return {true, 0};
}

bool DosFiles::is_open_by_name(const std::string &name) const {
    struct stat status {};
    if (device_named(name) != Device::None || ::stat(name.c_str(), &status) != 0) {
        return false;
    }
    // Compares identities rather than names, so another path or a link to an open file is found as
    // well.
    return std::any_of(files_.begin(), files_.end(), [&status](const auto &entry) {
        const File &file = *entry.second;
        return file.device == Device::None && same_file(file.host_device, file.host_inode, status);
    });
}

FileResult DosFiles::close(uint16_t handle) {
    auto found = files_.find(handle);
    if (found == files_.end()) {
        return {false, DOS_ERROR_BAD_HANDLE};
    }
    // The pointer is moved out before the entry is erased, so the count below covers this one and
    // any duplicates: 1 means that this was the last handle. The buffers go out first, while the
    // descriptor is still open.
    std::shared_ptr<File> file = std::move(found->second);
    files_.erase(found);
    write_out(*file);
    if (file.use_count() == 1 && file->descriptor >= 0) {
        ::close(file->descriptor);
    }
    return {true, 0};
}

uint32_t DosFiles::available(const File &file) const {
    const uint32_t size = uint32_t(file.bytes.size());
    // A seek may leave the position past the end, where a plain subtraction would wrap to a huge
    // count.
    return file.position < size ? size - file.position : 0;
}

FileResult DosFiles::read(uint16_t handle, uint8_t *out, uint16_t count) {
    auto found = files_.find(handle);
    if (found == files_.end()) {
        return {false, DOS_ERROR_BAD_HANDLE};
    }
    File &file = *found->second;
    // A pass begins with a read at position 0, so reading a file, seeking back to the start and
    // reading again makes pass 2. A read tried again there after an error stays in the same pass.
    if (file.position == 0 && !file.last_read_failed) {
        ++file.pass;
        if (sim::image_changes_before(faults_, file.pass) && file.device == Device::None &&
            !file.bytes.empty()) {
            change_image(file);
        }
    }
    // Near the end the read is short: 512 bytes asked with 100 left gives 100. At the end it gives
    // 0 and still succeeds, which is how DOS reports the end of a file.
    const uint32_t got = std::min<uint32_t>(count, available(file));
    file.last_read_failed = sim::read_error_hits(faults_, file.pass, file.position, got);
    // Leaves before the copy and the move, so the position still points at the same bytes for a
    // retry or for skip().
    if (file.last_read_failed) {
        return {false, DOS_ERROR_READ_FAILED};
    }
    std::copy_n(file.bytes.begin() + file.position, got, out);
    file.position += got;
    return {true, got};
}

// On the disk: every handle that has the file open, and every later open, finds it so.
void DosFiles::change_image(File &file) {
    const uint64_t offset = sim::image_change_offset(file.bytes.size());
    changes_.push_back(Change{file.host_device, file.host_inode, offset});
    std::set<File *> changed;
    for (auto &[handle, other] : files_) {
        // Written files keep no bytes in memory and are passed over. The set has each File changed
        // once however many handles share it, because flipping the same bit twice would undo the
        // change.
        if (other->device == Device::None && other->descriptor < 0 &&
            other->host_device == file.host_device && other->host_inode == file.host_inode &&
            changed.insert(other.get()).second) {
            apply_change(*other, offset);
        }
    }
}

void DosFiles::apply_change(File &file, uint64_t offset) {
    // The offset came from the size of another copy, and this one may be shorter if the host file
    // was changed in between.
    if (offset < file.bytes.size()) {
        file.bytes[offset] ^= sim::IMAGE_CHANGE_BIT;
    }
}

uint32_t DosFiles::skip(uint16_t handle, uint16_t count) {
    File &file = *files_.at(handle);
    const uint32_t got = std::min<uint32_t>(count, available(file));
    file.position += got;
    // The program has given up on the failed read, so the next one is not a retry and may begin a
    // new pass.
    file.last_read_failed = false;
    return got;
}

FileResult DosFiles::seek(uint16_t handle, uint8_t origin, int32_t offset) {
    auto found = files_.find(handle);
    if (found == files_.end()) {
        return {false, DOS_ERROR_BAD_HANDLE};
    }
    File &file = *found->second;
    // 64 bits hold any 32-bit position plus a signed offset without overflow, so the range check
    // below sees the true sum.
    int64_t base = 0;
    if (origin == SEEK_FROM_CURRENT) {
        base = file.position;
    } else if (origin == SEEK_FROM_END) {
        // A written file keeps its length in size, as its bytes stay empty; a file opened read
        // only has it in bytes.
        base = int64_t(file.descriptor >= 0 ? file.size : file.bytes.size());
    } else if (origin != SEEK_FROM_START) {
        return {false, DOS_ERROR_SEEK};
    }
    if (file.device != Device::None) {
        return {true, 0};
    }
    const int64_t target = base + offset;
    // In a 100-byte file, -10 from the end gives 90, while -101 gives -1 and is refused. A target
    // past the end is allowed.
    if (target < 0 || target > int64_t(UINT32_MAX)) {
        return {false, DOS_ERROR_SEEK};
    }
    file.position = uint32_t(target);
    return {true, file.position};
}

uint16_t DosFiles::device_info(uint16_t handle) const {
    switch (files_.at(handle)->device) {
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

// read() itself does not wait and returns 0 bytes for a device, so a caller has to ask here first.
bool DosFiles::waits_on_read(uint16_t handle) const {
    const Device device = files_.at(handle)->device;
    return device == Device::Console || device == Device::Serial;
}

// The reference points into the File and lasts only while some handle keeps that open.
const std::string &DosFiles::device_name(uint16_t handle) const {
    return files_.at(handle)->device_name;
}

} // namespace vpc
