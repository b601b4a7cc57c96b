// The image file through a DOS handle: opened read-only, read straight into a buffer's segment.
// References: Ralf Brown's Interrupt List, INT 21h functions 3Dh, 3Eh, 3Fh, 42h and 4400h.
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
// The read-through runs before the buffers exist, so it reads into the program's own segment;
// a few KiB per DOS read keep the calls few and the segment's room.
const uint16_t READ_THROUGH_BYTES = 4096;

// The tool opens one file per run.
PlatformFile image_file;
char read_through_area[READ_THROUGH_BYTES];

bool seek_to_start(Stream stream) {
    uint32_t position = 0;
    return dos_seek(stream->handle, SEEK_FROM_START, 0, &position);
}

} // namespace

Stream file_open_read(const char *name) {
    if (image_file.open) {
        return nullptr;
    }
    uint16_t handle = 0;
    if (!dos_open_read(name, &handle)) {
        return nullptr;
    }
    image_file = PlatformFile{handle, true, false};
    return &image_file;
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

// A disk error comes back as a failed read: the critical-error handler answers "fail".
bool file_read_through(Stream stream) {
    if (!seek_to_start(stream)) {
        return false;
    }
    uint16_t done = 0;
    do {
        if (!dos_read(stream->handle, program_data_segment(), near_address(read_through_area),
                      READ_THROUGH_BYTES, &done)) {
            return false;
        }
    } while (done != 0);
    return seek_to_start(stream);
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

void file_close(Stream stream) {
    dos_close(stream->handle);
    stream->open = false;
}

void open_files_close(void) {
    if (image_file.open) {
        file_close(&image_file);
    }
}
