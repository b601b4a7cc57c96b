// The image file through a DOS handle: opened read-only, read straight into a buffer's segment.
// References: Ralf Brown's Interrupt List, INT 21h functions 3Dh, 3Eh, 3Fh and 42h.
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

// The tool opens one file per run.
PlatformFile image_file;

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
    uint32_t start = 0;
    dos_seek(stream->handle, SEEK_FROM_START, 0, &start);
    return size;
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
