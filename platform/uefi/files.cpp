// The files, opened through file_access.cpp: through the shell (names relative to its current
// directory, its mappings such as fs0: work) or, started by the firmware, the volume the program
// was loaded from (names from its root); "/" in a name is taken as "\", as the shell takes it.
// The image is read whole into pool memory before anything is sent: no file is touched once the
// task priority is raised, and a bad sector shows before the EC is told anything; the flashing
// sequence then reads from memory. A file the tool creates goes through written_files.cpp, and
// a read of it (the backup, for a restore) comes from there.
//
// Some names open a handle the shell owns: its standard input (">i"), its console, NUL. Such a
// handle is never closed here, as the shell closes it again when the command ends, and it is
// no disk file: the shell may turn the bytes read from a redirected standard input into UCS-2.
// References: UEFI Specification, EFI_FILE_INFO and EFI_FILE_MODE_CREATE; UEFI Shell
// Specification, EFI_SHELL_PARAMETERS_PROTOCOL.
#include "platform/platform.h"
#include "platform/uefi/buffer_memory.h"
#include "platform/uefi/file_access.h"
#include "platform/uefi/uefi.h"
#include "platform/uefi/written_files.h"

enum FileKind {
    FILE_UNUSED,
    FILE_IMAGE,     // opened for reading, loaded into memory
    FILE_DEVICE,    // what the shell opens without file information (NUL), or a handle it owns
    FILE_CREATED,   // written through its record
    FILE_READ_BACK, // a created file read from its record
    FILE_LOG,       // appended to through its own handle, at the normal priority only
};

struct PlatformFile {
    FileKind kind;
    FileHandle handle;
    bool handle_open;
    bool shell_owns; // never closed here
    bool disk_file;
    bool load_tried;
    bool loaded;
    bool read_failed;
    bool short_of_memory; // the whole file did not fit
    uint64_t size;
    uint8_t *bytes;
    uint64_t length; // bytes in memory
    uint64_t position;
    WrittenFile *written;
};

namespace {

const uint32_t LARGEST_SIZE = 0xFFFFFFFF;
// The image, a backup being written, the backup read back for a restore, and the log.
const uint8_t MOST_OPEN_FILES = 4;
// The sink of a read-through takes the image in pieces of this many bytes.
const uint16_t READ_THROUGH_PIECE = 32768;

PlatformFile open_files[MOST_OPEN_FILES];
CHAR16 wide_name[LONGEST_NAME + 1];

PlatformFile *free_slot(void) {
    for (PlatformFile &file : open_files) {
        if (file.kind == FILE_UNUSED) {
            file = PlatformFile{};
            return &file;
        }
    }
    return nullptr;
}

// The name's wide form, in the one buffer here.
const CHAR16 *name_widened(const char *name) {
    return name_widen(name, wide_name) ? wide_name : nullptr;
}

bool owned_by_shell(FileHandle handle) {
    return uefi_shell_parameters != nullptr &&
           (handle == uefi_shell_parameters->StdIn || handle == uefi_shell_parameters->StdOut ||
            handle == uefi_shell_parameters->StdErr);
}

// False for a handle the shell owns and for what it opens without file information.
bool examine(PlatformFile *file) {
    if (file->shell_owns) {
        return false;
    }
    EFI_FILE_INFO *info = file_access_info(file->handle);
    if (info == nullptr) {
        file->shell_owns = file_access_info_missing_means_lent();
        return false;
    }
    file->size = info->FileSize;
    file->disk_file = (info->Attribute & EFI_FILE_DIRECTORY) == 0;
    uefi_boot->FreePool(info);
    return true;
}

void close_handle(PlatformFile *file) {
    if (file->handle_open && !file->shell_owns) {
        file_access_close(file->handle);
    }
    file->handle_open = false;
}

bool read_all(PlatformFile *file) {
    if (!file->disk_file) {
        return false;
    }
    void *memory = nullptr;
    UINTN wanted = static_cast<UINTN>(file->size);
    if (EFI_ERROR(uefi_boot->AllocatePool(EfiLoaderData, wanted == 0 ? 1 : wanted, &memory))) {
        file->short_of_memory = true;
        return false;
    }
    file->bytes = static_cast<uint8_t *>(memory);
    while (file->length < file->size) {
        UINTN count = static_cast<UINTN>(file->size - file->length);
        if (!file_access_read(file->handle, &count, file->bytes + file->length)) {
            return false;
        }
        if (count == 0) {
            break; // shorter than its size said: what is there is the image
        }
        file->length += count;
    }
    return true;
}

// Reads the image into memory once and closes its handle; false when that failed.
bool load(PlatformFile *file) {
    if (file->kind != FILE_IMAGE || file->load_tried || task_priority_raised()) {
        return file->loaded;
    }
    file->load_tried = true;
    file->loaded = read_all(file);
    close_handle(file);
    return file->loaded;
}

Stream open_read_back(PlatformFile *slot, WrittenFile *written) {
    slot->kind = FILE_READ_BACK;
    slot->written = written;
    slot->disk_file = true;
    slot->loaded = true;
    slot->size = written_file_length(written);
    slot->length = slot->size;
    return slot;
}

Stream take_handle(PlatformFile *slot, FileKind kind, FileHandle handle) {
    slot->kind = kind;
    slot->handle = handle;
    slot->handle_open = true;
    slot->shell_owns = owned_by_shell(handle);
    return slot;
}

} // namespace

// At a raised priority only a file the tool created can be opened: it is in memory.
Stream file_open_read(const char *name) {
    PlatformFile *slot = free_slot();
    if (slot == nullptr) {
        return nullptr;
    }
    WrittenFile *written = written_file_named(name);
    if (written != nullptr) {
        return open_read_back(slot, written);
    }
    const CHAR16 *wide = name_widened(name);
    FileHandle handle = nullptr;
    if (wide == nullptr || task_priority_raised() ||
        !file_access_open(wide, EFI_FILE_MODE_READ, &handle)) {
        return nullptr;
    }
    Stream stream = take_handle(slot, FILE_IMAGE, handle);
    examine(stream);
    return stream;
}

// A name that opens is there already, except what the shell opens without file information
// (NUL), which is handed over open, as DOS hands over a device, for the caller to refuse. A
// server's name is the run's own: it is not fetched to see whether it is there.
CreateResult file_create_new(const char *name, Stream *stream) {
    *stream = nullptr;
    const CHAR16 *wide = name_widened(name);
    PlatformFile *slot = free_slot();
    if (slot == nullptr || wide == nullptr || task_priority_raised()) {
        return CREATE_FAILED;
    }
    FileHandle handle = nullptr;
    if (!file_access_remote(wide) && file_access_open(wide, EFI_FILE_MODE_READ, &handle)) {
        take_handle(slot, FILE_DEVICE, handle);
        if (examine(slot)) {
            file_close(slot);
            return CREATE_EXISTS;
        }
        *stream = slot;
        return CREATE_OK;
    }
    const UINT64 create = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE;
    if (!file_access_open(wide, create, &handle)) {
        return CREATE_FAILED;
    }
    WrittenFile *written = written_file_add(name, wide, handle);
    if (written == nullptr) {
        file_access_delete(handle);
        return CREATE_FAILED;
    }
    slot->kind = FILE_CREATED; // its record holds the handle
    slot->written = written;
    slot->disk_file = true;
    *stream = slot;
    return CREATE_OK;
}

bool file_reserve(Stream stream, uint32_t bytes) {
    return stream->kind == FILE_CREATED && written_file_reserve(stream->written, bytes);
}

bool file_write_buffer(Stream stream, Buffer buffer, uint16_t count) {
    return stream->kind == FILE_CREATED &&
           written_file_append(stream->written, buffer_bytes(buffer), count);
}

namespace {

// A log's bytes went out with each write; what the file system still holds goes out here.
bool log_finish(Stream stream) {
    bool flushed = file_access_flush(stream->handle);
    bool closed = file_access_close(stream->handle);
    stream->handle_open = false;
    return flushed && closed;
}

} // namespace

bool file_finish(Stream stream) {
    if (stream->kind == FILE_LOG) {
        bool finished = !task_priority_raised() && log_finish(stream);
        file_close(stream);
        return finished;
    }
    bool finished = stream->kind == FILE_CREATED && written_file_finish(stream->written);
    file_close(stream);
    return finished;
}

// A created file's bytes are held in memory while the priority is raised; a flush writes out
// what is held, so it can only succeed at the normal priority, as the log's.
bool file_flush(Stream stream) {
    if (stream->kind == FILE_LOG) {
        return !task_priority_raised() && stream->handle_open && file_access_flush(stream->handle);
    }
    return stream->kind == FILE_CREATED && written_file_flush(stream->written);
}

// A name is taken by a file or a folder of a volume; what the shell opens without file
// information (NUL) or hands over as its own is a device, which the create then refuses. At a
// raised priority nothing can be looked at, and a name not seen free is taken. A server's name
// in the upload folder is the run's own, and free without asking the server.
bool file_name_taken(const char *name) {
    if (written_file_named(name) != nullptr || task_priority_raised()) {
        return true;
    }
    const CHAR16 *wide = name_widened(name);
    FileHandle handle = nullptr;
    if (wide == nullptr || file_access_remote(wide) ||
        !file_access_open(wide, EFI_FILE_MODE_READ, &handle)) {
        return false;
    }
    if (owned_by_shell(handle)) {
        return false;
    }
    EFI_FILE_INFO *info = file_access_info(handle);
    if (info == nullptr && file_access_info_missing_means_lent()) {
        return false;
    }
    if (info != nullptr) {
        uefi_boot->FreePool(info);
    }
    file_access_close(handle);
    return true;
}

// A file the run writes is finished between the EC sessions, at the priority the program
// started with.
bool file_access_while_keyboard_disabled(void) {
    return false;
}

// Only a file the tool created is ever deleted.
bool file_delete(const char *name) {
    WrittenFile *written = written_file_named(name);
    if (written == nullptr) {
        return false;
    }
    written_file_delete(written);
    return true;
}

void open_images_load(void) {
    for (PlatformFile &file : open_files) {
        load(&file);
    }
}

uint32_t file_size(Stream stream) {
    return stream->size > LARGEST_SIZE ? LARGEST_SIZE : static_cast<uint32_t>(stream->size);
}

bool file_is_disk_file(Stream stream) {
    return stream->disk_file;
}

ReadThroughResult file_read_through(Stream stream, ReadThroughSink sink, void *context) {
    stream->position = 0;
    if (!load(stream)) {
        return stream->short_of_memory ? READ_THROUGH_NO_MEMORY : READ_THROUGH_FAILED;
    }
    for (uint64_t done = 0; sink != nullptr && done < stream->length;) {
        uint64_t left = stream->length - done;
        uint16_t count =
            left < READ_THROUGH_PIECE ? static_cast<uint16_t>(left) : READ_THROUGH_PIECE;
        sink(context, stream->bytes + done, count);
        done += count;
    }
    return READ_THROUGH_OK;
}

// Opened or created in one call, then to the end; a name the shell opens without file
// information (NUL, its own handles) or a folder is no log.
Stream file_open_append(const char *name) {
    const CHAR16 *wide = name_widened(name);
    PlatformFile *slot = free_slot();
    if (slot == nullptr || wide == nullptr || task_priority_raised()) {
        return nullptr;
    }
    FileHandle handle = nullptr;
    const UINT64 open = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE;
    if (!file_access_open(wide, open, &handle)) {
        return nullptr;
    }
    Stream stream = take_handle(slot, FILE_LOG, handle);
    if (!examine(stream) || !stream->disk_file ||
        !file_access_position(handle, FILE_POSITION_END)) {
        file_close(stream);
        return nullptr;
    }
    return stream;
}

bool file_write_text(Stream stream, const char *text, uint16_t count) {
    if (stream->kind != FILE_LOG || task_priority_raised()) {
        return false;
    }
    UINTN written = count;
    return file_access_write(stream->handle, &written, text) && written == count;
}

bool file_rewind(Stream stream) {
    stream->position = 0;
    return stream->loaded;
}

uint16_t file_read_items(Buffer buffer, uint16_t item_size, uint16_t item_count, Stream stream) {
    if (!load(stream)) {
        stream->read_failed = true;
        return 0;
    }
    if (item_size == 0) {
        return 0;
    }
    uint64_t wanted = static_cast<uint64_t>(item_size) * item_count;
    uint64_t left = stream->length - stream->position;
    uint32_t count = static_cast<uint32_t>(wanted < left ? wanted : left);
    uint8_t *to = buffer_bytes(buffer);
    if (stream->kind == FILE_READ_BACK) {
        written_file_copy(stream->written, stream->position, to, count);
    } else {
        const uint8_t *from = stream->bytes + stream->position;
        for (uint32_t i = 0; i < count; ++i) {
            to[i] = from[i];
        }
    }
    stream->position += count;
    return static_cast<uint16_t>(count / item_size);
}

bool file_read_failed(Stream stream) {
    return stream->read_failed;
}

// At a raised priority no handle is left here to close: the image was loaded before it rose,
// and a created file's handle belongs to its record.
void file_close(Stream stream) {
    close_handle(stream);
    if (stream->bytes != nullptr) {
        uefi_boot->FreePool(stream->bytes);
    }
    *stream = PlatformFile{};
}

void open_files_close(void) {
    for (PlatformFile &file : open_files) {
        if (file.kind != FILE_UNUSED) {
            file_close(&file);
        }
    }
}
