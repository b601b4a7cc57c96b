// The image file, opened through the shell (so names are relative to its current directory and
// its mappings such as fs0: work) and read whole into pool memory before anything is sent: no
// file is touched once the task priority is raised, and a bad sector shows before the EC is
// told anything. The flashing sequence then reads from memory.
// References: UEFI Shell Specification, EFI_SHELL_PROTOCOL (OpenFileByName, GetFileInfo,
// ReadFile, CloseFile); UEFI Specification, EFI_FILE_INFO.
#include "platform/platform.h"
#include "platform/uefi/buffer_memory.h"
#include "platform/uefi/uefi.h"

struct PlatformFile {
    SHELL_FILE_HANDLE handle;
    bool open;
    bool handle_open;
    bool disk_file;
    bool load_tried;
    bool loaded;
    bool read_failed;
    uint64_t size;
    uint8_t *bytes;
    uint64_t length; // bytes in memory
    uint64_t position;
};

namespace {

const UINTN LONGEST_NAME = 512;
const uint32_t LARGEST_SIZE = 0xFFFFFFFF;

// The tool opens one file per run.
PlatformFile image_file;
CHAR16 wide_name[LONGEST_NAME + 1];

// The name as the shell passed it, or the 8-bit one widened.
const CHAR16 *name_for_shell(const char *name) {
    const CHAR16 *typed = argument_as_typed(name);
    if (typed != nullptr) {
        return typed;
    }
    UINTN length = 0;
    for (; name[length] != 0; ++length) {
        if (length == LONGEST_NAME) {
            return nullptr;
        }
        wide_name[length] = static_cast<unsigned char>(name[length]);
    }
    wide_name[length] = 0;
    return wide_name;
}

void examine(PlatformFile *file) {
    EFI_FILE_INFO *info = uefi_shell->GetFileInfo(file->handle);
    if (info == nullptr) {
        return; // what the shell opens without file information (NUL) is no disk file
    }
    file->size = info->FileSize;
    file->disk_file = (info->Attribute & EFI_FILE_DIRECTORY) == 0;
    uefi_boot->FreePool(info);
}

void close_handle(PlatformFile *file) {
    if (file->handle_open) {
        uefi_shell->CloseFile(file->handle);
        file->handle_open = false;
    }
}

bool read_all(PlatformFile *file) {
    if (!file->disk_file) {
        return false;
    }
    void *memory = nullptr;
    UINTN wanted = static_cast<UINTN>(file->size);
    if (EFI_ERROR(uefi_boot->AllocatePool(EfiLoaderData, wanted == 0 ? 1 : wanted, &memory))) {
        return false;
    }
    file->bytes = static_cast<uint8_t *>(memory);
    while (file->length < file->size) {
        UINTN count = static_cast<UINTN>(file->size - file->length);
        if (EFI_ERROR(uefi_shell->ReadFile(file->handle, &count, file->bytes + file->length))) {
            return false;
        }
        if (count == 0) {
            break; // shorter than its size said: what is there is the image
        }
        file->length += count;
    }
    return true;
}

} // namespace

Stream file_open_read(const char *name) {
    const CHAR16 *shell_name = name_for_shell(name);
    if (image_file.open || shell_name == nullptr) {
        return nullptr;
    }
    image_file = PlatformFile{};
    if (EFI_ERROR(uefi_shell->OpenFileByName(shell_name, &image_file.handle, EFI_FILE_MODE_READ))) {
        return nullptr;
    }
    image_file.open = true;
    image_file.handle_open = true;
    examine(&image_file);
    return &image_file;
}

// Reads the image into memory once and closes its handle; false when that failed.
bool open_image_load(void) {
    PlatformFile *file = &image_file;
    if (!file->open || file->load_tried) {
        return file->loaded;
    }
    file->load_tried = true;
    file->loaded = read_all(file);
    close_handle(file);
    return file->loaded;
}

uint32_t file_size(Stream stream) {
    return stream->size > LARGEST_SIZE ? LARGEST_SIZE : static_cast<uint32_t>(stream->size);
}

bool file_is_disk_file(Stream stream) {
    return stream->disk_file;
}

bool file_read_through(Stream stream) {
    stream->position = 0;
    return !task_priority_raised() && open_image_load();
}

bool file_rewind(Stream stream) {
    stream->position = 0;
    return stream->loaded;
}

uint16_t file_read_items(Buffer buffer, uint16_t item_size, uint16_t item_count, Stream stream) {
    if (!stream->loaded && !task_priority_raised()) {
        open_image_load();
    }
    if (!stream->loaded) {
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
    const uint8_t *from = stream->bytes + stream->position;
    for (uint32_t i = 0; i < count; ++i) {
        to[i] = from[i];
    }
    stream->position += count;
    return static_cast<uint16_t>(count / item_size);
}

bool file_read_failed(Stream stream) {
    return stream->read_failed;
}

// At a raised priority the handle is closed already: the image was loaded before it rose.
void file_close(Stream stream) {
    close_handle(stream);
    if (stream->bytes != nullptr) {
        uefi_boot->FreePool(stream->bytes);
        stream->bytes = nullptr;
    }
    stream->open = false;
}

void open_files_close(void) {
    if (image_file.open) {
        file_close(&image_file);
    }
}
