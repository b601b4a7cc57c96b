// The files the tool opens, through DOS handles: the image opened read-only and read straight
// into a buffer's segment, and the files it creates new and writes from a buffer's segment.
// References: Ralf Brown's Interrupt List, INT 21h functions 3Dh, 3Eh, 3Fh, 40h, 41h, 42h, 4400h
// and 5Bh.
#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_program.h"
#include "platform/platform.h"

struct PlatformFile {
    uint16_t handle;
    bool open;
    bool read_failed;
};

namespace {

const uint16_t LARGEST_READ = 0xFFFF; // one DOS read moves at most this many bytes
// The read-through runs before the buffers exist, so it reads into the program's data segment;
// a few KiB per DOS read keep the calls few.
const uint16_t READ_THROUGH_BYTES = 4096;
// The image, a backup being written, the backup read back for a restore, and the log.
const uint8_t MAX_OPEN_FILES = 4;

PlatformFile open_files[MAX_OPEN_FILES];
char read_through_area[READ_THROUGH_BYTES];

PlatformFile *free_slot(void) {
    for (PlatformFile &file : open_files) {
        if (!file.open) {
            return &file;
        }
    }
    return nullptr;
}

Stream take_slot(PlatformFile *slot, uint16_t handle) {
    *slot = PlatformFile{handle, true, false};
    return slot;
}

bool seek_to_start(Stream stream) {
    uint32_t position = 0;
    return dos_seek(stream->handle, SEEK_FROM_START, 0, &position);
}

// A DOS that takes a device name (NUL, CON) as a name that exists; the device, open, is handed
// over as if created, so that the caller's file_is_disk_file check refuses it as it does where
// DOS opens the device itself.
CreateResult device_or_exists(const char *name, PlatformFile *slot, Stream *stream) {
    uint16_t handle = 0;
    if (!dos_open_read(name, &handle)) {
        return CREATE_EXISTS;
    }
    Stream existing = take_slot(slot, handle);
    if (file_is_disk_file(existing)) {
        file_close(existing);
        return CREATE_EXISTS;
    }
    *stream = existing;
    return CREATE_OK;
}

} // namespace

Stream file_open_read(const char *name) {
    PlatformFile *slot = free_slot();
    uint16_t handle = 0;
    if (slot == nullptr || !dos_open_read(name, &handle)) {
        return nullptr;
    }
    return take_slot(slot, handle);
}

CreateResult file_create_new(const char *name, Stream *stream) {
    *stream = nullptr;
    PlatformFile *slot = free_slot();
    if (slot == nullptr) {
        return CREATE_FAILED;
    }
    uint16_t result = 0;
    if (dos_create_new(name, &result)) {
        *stream = take_slot(slot, result);
        return CREATE_OK;
    }
    return result == DOS_ERROR_FILE_EXISTS ? device_or_exists(name, slot, stream) : CREATE_FAILED;
}

// A disk error reaches the critical-error handler, whose "fail" comes back as carry; a full disk
// is a short count with carry clear. A write of 0 bytes is left out: DOS would truncate the file
// at its position.
bool file_write_buffer(Stream stream, Buffer buffer, uint16_t count) {
    if (count == 0) {
        return true;
    }
    uint16_t done = 0;
    return dos_write_far(stream->handle, buffer, 0, count, &done) && done == count;
}

// Each write reaches the disk during the session, before the first erase, so a full disk shows
// in time without room made first.
bool file_reserve(Stream, uint32_t) {
    return true;
}

bool file_delete(const char *name) {
    return dos_delete(name);
}

uint32_t file_size(Stream stream) {
    uint32_t size = 0;
    if (!dos_seek(stream->handle, SEEK_FROM_END, 0, &size)) {
        size = 0;
    }
    seek_to_start(stream);
    return size;
}

// A character device (CON, NUL, AUX, PRN, a COM or LPT port) is no image; a handle DOS cannot
// tell about is none either.
bool file_is_disk_file(Stream stream) {
    uint16_t info = 0;
    return dos_device_info(stream->handle, &info) && (info & DEVICE_INFO_CHARACTER_DEVICE) == 0;
}

namespace {

// A disk error comes back as a failed read: the critical-error handler answers "fail".
bool read_through(Stream stream, ReadThroughSink sink, void *context) {
    if (!seek_to_start(stream)) {
        return false;
    }
    uint16_t done = 0;
    do {
        if (!dos_read(stream->handle, program_data_segment(), near_address(read_through_area),
                      READ_THROUGH_BYTES, &done)) {
            return false;
        }
        if (sink != nullptr && done != 0) {
            sink(context, reinterpret_cast<const uint8_t *>(read_through_area), done);
        }
    } while (done != 0);
    return seek_to_start(stream);
}

} // namespace

// The file is read through a small area of the program's own: its size takes no memory.
ReadThroughResult file_read_through(Stream stream, ReadThroughSink sink, void *context) {
    return read_through(stream, sink, context) ? READ_THROUGH_OK : READ_THROUGH_FAILED;
}

// Read/write, so that a read-only log is refused at the open, then to the end; a name that does
// not open is created new.
Stream file_open_append(const char *name) {
    PlatformFile *slot = free_slot();
    uint16_t handle = 0;
    if (slot == nullptr) {
        return nullptr;
    }
    if (!dos_open_read_write(name, &handle) && !dos_create_new(name, &handle)) {
        return nullptr;
    }
    Stream stream = take_slot(slot, handle);
    uint32_t end = 0;
    if (!dos_seek(handle, SEEK_FROM_END, 0, &end)) {
        file_close(stream);
        return nullptr;
    }
    return stream;
}

bool file_write_text(Stream stream, const char *text, uint16_t count) {
    uint16_t done = 0;
    return dos_write_far(stream->handle, program_data_segment(), near_address(text), count,
                         &done) &&
           done == count;
}

namespace {

const DosVersion FIRST_WITH_COMMIT = {3, 30};

bool has_commit(void) {
    const DosVersion version = dos_version();
    return version.major > FIRST_WITH_COMMIT.major ||
           (version.major == FIRST_WITH_COMMIT.major && version.minor >= FIRST_WITH_COMMIT.minor);
}

// Before DOS 3.3, closing a duplicate of the handle writes out what DOS holds, as a close does,
// and leaves the file open.
bool flush_by_duplicate(uint16_t handle) {
    uint16_t duplicate = 0;
    return dos_duplicate(handle, &duplicate) && dos_close(duplicate);
}

} // namespace

bool file_flush(Stream stream) {
    return has_commit() ? dos_commit(stream->handle) : flush_by_duplicate(stream->handle);
}

bool file_rewind(Stream stream) {
    return seek_to_start(stream);
}

// DOS may hand over less than asked before the end; only a read of 0 bytes is the end.
uint16_t file_read_items(Buffer buffer, uint16_t item_size, uint16_t item_count, Stream stream) {
    if (item_size == 0) {
        return 0;
    }
    uint32_t wanted = static_cast<uint32_t>(item_size) * item_count;
    uint16_t total = wanted > LARGEST_READ ? LARGEST_READ : static_cast<uint16_t>(wanted);
    uint16_t stored = 0;
    while (stored < total) {
        uint16_t done = 0;
        if (!dos_read(stream->handle, buffer, stored, static_cast<uint16_t>(total - stored),
                      &done)) {
            stream->read_failed = true;
            break;
        }
        if (done == 0) {
            break;
        }
        stored = static_cast<uint16_t>(stored + done);
    }
    return static_cast<uint16_t>(stored / item_size);
}

bool file_read_failed(Stream stream) {
    return stream->read_failed;
}

// DOS writes its buffers and the directory entry when the handle is closed; a disk error there
// comes back as carry.
bool file_finish(Stream stream) {
    stream->open = false;
    return dos_close(stream->handle);
}

// The keyboard interface disabled changes nothing for DOS's files.
bool file_access_while_keyboard_disabled(void) {
    return true;
}

// Once only: DOS may give the handle to the next file opened.
void file_close(Stream stream) {
    if (!stream->open) {
        return;
    }
    dos_close(stream->handle);
    stream->open = false;
}

void open_files_close(void) {
    for (PlatformFile &file : open_files) {
        file_close(&file);
    }
}
