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

// The read-through goes in pieces of a half, as the flashing sequence reads.
constexpr size_t READ_THROUGH_PIECE = 32768;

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

FileTable::FileTable(const std::vector<Fault> &faults) : faults_(faults) {}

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

// One read at the stream's position. False on an I/O error (got says what came) or on a
// read-error fault of this pass (nothing came).
bool FileTable::read_next(Stream stream, uint8_t *target, size_t length, size_t &got) {
    if (stream->position == 0) {
        ++stream->pass;
    }
    const bool ok = read_at(stream->descriptor, stream->position, target, length, got);
    if (read_error_hits(faults_, stream->pass, stream->position, got)) {
        got = 0;
        return false;
    }
    stream->position += got;
    return ok;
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
    if (!read_next(stream, bytes.data(), wanted, got)) {
        stream->failed = true;
    }
    std::copy_n(bytes.begin(), got, target);
    return static_cast<uint16_t>(got / item_size);
}

bool FileTable::read_through(Stream stream) {
    check(stream);
    stream->position = 0;
    std::vector<uint8_t> piece(READ_THROUGH_PIECE);
    size_t got = 0;
    do {
        if (!read_next(stream, piece.data(), piece.size(), got)) {
            stream->failed = true;
            return false;
        }
    } while (got > 0);
    stream->position = 0;
    return true;
}

bool FileTable::rewind(Stream stream) {
    check(stream);
    stream->position = 0;
    return true;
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
