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
constexpr mode_t CREATED_FILE_MODE = 0666; // less the umask, as any program's new file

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

// Reads and writes from here on may wait, as they do on any file.
bool clear_nonblocking(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    return flags >= 0 && ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Writes what it can of length bytes; the count written.
size_t write_all(int descriptor, const uint8_t *source, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t count = ::write(descriptor, source + done, length - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        done += static_cast<size_t>(count);
    }
    return done;
}

} // namespace

FileTable::FileTable(const std::vector<Fault> &faults, bool hold_writes, uint64_t disk_free)
    : faults_(faults), hold_writes_(hold_writes),
      hold_until_flush_(
          std::any_of(faults.begin(), faults.end(),
                      [](const Fault &fault) { return fault.kind == FaultKind::PowerCut; })),
      disk_free_(disk_free) {}

size_t FileTable::take_room(size_t count) {
    if (disk_free_ == UINT64_MAX) {
        return count;
    }
    const uint64_t left = disk_free_ - disk_taken_;
    const size_t taken = static_cast<size_t>(std::min<uint64_t>(count, left));
    disk_taken_ += taken;
    return taken;
}

// What a held file holds goes to the host file after what is there already.
bool FileTable::write_held(Stream stream) {
    if (stream->held.empty()) {
        return true;
    }
    const size_t done =
        stream->log ? write_all(stream->descriptor, stream->held.data(), stream->held.size())
                    : write_out(stream, stream->held.data(), stream->held.size(), stream->flushed);
    const bool whole = done == stream->held.size();
    stream->flushed += done;
    stream->held.clear();
    return whole;
}

void FileTable::cut_power() {
    for (const auto &file : open_) {
        file->held.clear();
        ::close(file->descriptor);
    }
    open_.clear();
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
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode) ||
        !clear_nonblocking(descriptor)) {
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

void FileTable::check_reading(Stream stream) const {
    check(stream);
    if (stream->created || stream->log) {
        misuse("read from a file the tool created");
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
        if (image_changes_before(faults_, stream->pass)) {
            change_on_disk(stream);
        }
    }
    const bool ok = read_at(stream->descriptor, stream->position, target, length, got);
    apply_changes(stream, stream->position, target, got);
    if (read_error_hits(faults_, stream->pass, stream->position, got)) {
        got = 0;
        return false;
    }
    stream->position += got;
    return ok;
}

uint16_t FileTable::read_items(BufferPool &buffers, Buffer buffer, uint16_t item_size,
                               uint16_t item_count, Stream stream) {
    check_reading(stream);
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

// As another program's write would show: every read of that file from now on, through any
// handle, sees the byte changed. The host file itself is left alone (it may be a user's image).
void FileTable::change_on_disk(Stream stream) {
    struct stat status {};
    if (::fstat(stream->descriptor, &status) != 0 || status.st_size == 0) {
        return;
    }
    changes_.push_back(
        Change{status.st_dev, status.st_ino, image_change_offset(uint64_t(status.st_size))});
}

// The changes that fall inside a read of length bytes at position.
void FileTable::apply_changes(Stream stream, uint64_t position, uint8_t *target, size_t got) {
    struct stat status {};
    if (changes_.empty() || ::fstat(stream->descriptor, &status) != 0) {
        return;
    }
    for (const Change &change : changes_) {
        if (change.device == status.st_dev && change.inode == status.st_ino &&
            change.offset >= position && change.offset < position + got) {
            target[change.offset - position] ^= IMAGE_CHANGE_BIT;
        }
    }
}

bool FileTable::read_through(Stream stream, ReadThroughSink sink, void *context) {
    check_reading(stream);
    stream->position = 0;
    std::vector<uint8_t> piece(READ_THROUGH_PIECE);
    size_t got = 0;
    do {
        if (!read_next(stream, piece.data(), piece.size(), got)) {
            stream->failed = true;
            return false;
        }
        if (sink != nullptr && got > 0) {
            sink(context, piece.data(), static_cast<uint16_t>(got));
        }
    } while (got > 0);
    stream->position = 0;
    return true;
}

bool FileTable::rewind(Stream stream) {
    check_reading(stream);
    stream->position = 0;
    return true;
}

bool FileTable::failed(Stream stream) const {
    check(stream);
    return stream->failed;
}

CreateResult FileTable::create_new(const char *name, Stream *stream) {
    *stream = nullptr;
    // O_NONBLOCK: nothing here may wait, whatever the name is.
    const int descriptor =
        ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, CREATED_FILE_MODE);
    if (descriptor < 0) {
        return errno == EEXIST ? device_or_exists(name, stream) : CREATE_FAILED;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !clear_nonblocking(descriptor)) {
        ::close(descriptor);
        ::unlink(name);
        return CREATE_FAILED;
    }
    open_.push_back(std::make_unique<PlatformFile>(
        PlatformFile{descriptor, 0, false, S_ISREG(status.st_mode), 0, true}));
    ++opened_total_;
    *stream = open_.back().get();
    return CREATE_OK;
}

// A device or FIFO is handed over open, as DOS opens a device name, so that the caller's
// is_disk_file check refuses it; it is open for reading, so a write to it stops the run.
CreateResult FileTable::device_or_exists(const char *name, Stream *stream) {
    Stream existing = open(name);
    if (existing == nullptr) {
        return CREATE_EXISTS;
    }
    if (existing->regular) {
        close(existing);
        --opened_total_;
        return CREATE_EXISTS;
    }
    *stream = existing;
    return CREATE_OK;
}

bool FileTable::write_buffer(BufferPool &buffers, Buffer buffer, uint16_t count, Stream stream) {
    check(stream);
    if (!stream->created) {
        misuse("write to a file opened for reading");
    }
    const uint8_t *source = buffers.bytes(buffer, 0, count);
    if (hold_writes_ && stream->regular) {
        stream->held.insert(stream->held.end(), source, source + count);
        stream->written += count;
        return true;
    }
    const size_t room = take_room(count);
    if (hold_until_flush_) {
        const auto allowed = static_cast<size_t>(
            std::min<uint64_t>(room, write_error_room(faults_, stream->written)));
        stream->held.insert(stream->held.end(), source, source + allowed);
        stream->written += allowed;
        return allowed == count;
    }
    const size_t done = write_out(stream, source, room, stream->written);
    stream->written += done;
    return done == count;
}

// Of count bytes at offset in the file, what the write-error fault lets through.
size_t FileTable::write_out(Stream stream, const uint8_t *source, size_t count, uint64_t offset) {
    const auto allowed =
        static_cast<size_t>(std::min<uint64_t>(count, write_error_room(faults_, offset)));
    return write_all(stream->descriptor, source, allowed);
}

bool FileTable::finish(Stream stream) {
    check(stream);
    const bool complete = write_held(stream);
    const bool closed = ::close(stream->descriptor) == 0;
    open_.erase(std::find_if(open_.begin(), open_.end(),
                             [stream](const auto &file) { return file.get() == stream; }));
    return complete && closed;
}

bool FileTable::flush(Stream stream) {
    check(stream);
    if (!stream->created && !stream->log) {
        misuse("flush of a file opened for reading");
    }
    if (stream->log && log_disk_full(faults_)) {
        return false;
    }
    return write_held(stream) && ::fsync(stream->descriptor) == 0;
}

Stream FileTable::open_append(const char *name) {
    // O_NONBLOCK: a FIFO without a reader fails at once instead of waiting.
    const int descriptor =
        ::open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, CREATED_FILE_MODE);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        !clear_nonblocking(descriptor)) {
        ::close(descriptor);
        return nullptr;
    }
    PlatformFile file{descriptor, 0, false, true};
    file.log = true;
    open_.push_back(std::make_unique<PlatformFile>(file));
    ++opened_total_;
    return open_.back().get();
}

bool FileTable::write_text(const char *text, uint16_t count, Stream stream) {
    check(stream);
    if (!stream->log) {
        misuse("text written to a file that is not the log");
    }
    if (log_disk_full(faults_)) {
        return false;
    }
    const auto *bytes = reinterpret_cast<const uint8_t *>(text);
    const size_t room = take_room(count);
    if (hold_until_flush_) {
        stream->held.insert(stream->held.end(), bytes, bytes + room);
        return room == count;
    }
    return write_all(stream->descriptor, bytes, room) == count;
}

bool FileTable::remove(const char *name) {
    return ::unlink(name) == 0;
}

void FileTable::close(Stream stream) {
    check(stream);
    if (hold_until_flush_) {
        write_held(stream);
    }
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
