#include "platform/sim/file_table.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

namespace {

constexpr uint64_t BLOCK_BYTES = 65536;
constexpr uint64_t HALF_BYTES = 32768;

[[noreturn]] void misuse(const char *what) {
    std::fprintf(stderr, "platform/sim: %s\n", what);
    std::abort();
}

// Reads what the file holds at position, up to length bytes; false on an I/O error.
bool read_at(int descriptor, uint64_t position, uint8_t *target, size_t length, size_t &got) {
    got = 0;
    while (got < length) {
        const ssize_t count =
            ::pread(descriptor, target + got, length - got, static_cast<off_t>(position + got));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return false;
        }
        if (count == 0) {
            return true;
        }
        got += static_cast<size_t>(count);
    }
    return true;
}

} // namespace

FileTable::FileTable(const std::vector<Fault> &faults) {
    for (const Fault &fault : faults) {
        if (fault.kind == FaultKind::ReadError) {
            failing_blocks_.push_back(fault.block);
        }
    }
}

FileTable::~FileTable() {
    close_all();
}

Stream FileTable::open(const char *name) {
    // Without O_NONBLOCK a FIFO would hold open() until a writer came.
    const int descriptor = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat status {};
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode) || flags < 0 ||
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    const bool regular = S_ISREG(status.st_mode);
    open_.push_back(std::make_unique<PlatformFile>(PlatformFile{descriptor, 0, false, regular}));
    ++opened_total_;
    return open_.back().get();
}

void FileTable::check(Stream stream) const {
    const bool known = std::any_of(open_.begin(), open_.end(),
                                   [stream](const auto &file) { return file.get() == stream; });
    if (!known) {
        misuse("use of a file that is not open");
    }
}

bool FileTable::is_disk_file(Stream stream) const {
    check(stream);
    return stream->regular;
}

uint32_t FileTable::size(Stream stream) const {
    check(stream);
    struct stat status {};
    if (::fstat(stream->descriptor, &status) != 0) {
        return 0;
    }
    // A size past 32 bits still reads as too large rather than wrapping to a small one.
    const auto size = static_cast<uint64_t>(status.st_size);
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

bool FileTable::read_fails(uint64_t position, uint64_t length) const {
    for (const uint32_t block : failing_blocks_) {
        const uint64_t start = block * BLOCK_BYTES;
        if (position < start + HALF_BYTES && start < position + length) {
            return true;
        }
    }
    return false;
}

uint16_t FileTable::read_items(BufferPool &buffers, Buffer buffer, uint16_t item_size,
                               uint16_t item_count, Stream stream) {
    check(stream);
    const uint32_t wanted = static_cast<uint32_t>(item_size) * item_count;
    uint8_t *target = buffers.bytes(buffer, 0, wanted);
    if (wanted == 0) {
        return 0;
    }
    std::vector<uint8_t> bytes(wanted);
    size_t got = 0;
    const bool ok = read_at(stream->descriptor, stream->position, bytes.data(), wanted, got);
    if (read_fails(stream->position, got)) {
        stream->failed = true;
        return 0;
    }
    std::copy_n(bytes.begin(), got, target);
    stream->position += got;
    if (!ok) {
        stream->failed = true;
    }
    return static_cast<uint16_t>(got / item_size);
}

bool FileTable::failed(Stream stream) const {
    check(stream);
    return stream->failed;
}

void FileTable::close(Stream stream) {
    check(stream);
    ::close(stream->descriptor);
    open_.erase(std::find_if(open_.begin(), open_.end(),
                             [stream](const auto &file) { return file.get() == stream; }));
}

void FileTable::close_all() {
    for (const auto &file : open_) {
        ::close(file->descriptor);
    }
    open_.clear();
}

} // namespace sim
