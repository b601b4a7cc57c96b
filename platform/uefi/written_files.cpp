// Files the tool creates, kept whole in pool memory in pieces of 64 KiB. The core reads the
// flash, and so writes its copies, only while the task priority is raised; a write then only
// keeps its bytes, and they reach the file when the core finishes it: after the EC has left
// flash-update mode and the keyboard works again. So that a full disk shows before anything is
// sent, the file's room is written with zeros when it is created. A restore reads the backup
// from this memory, so it never depends on the file.
// The handle stays open until the file is finished: a delete that follows the tool's close then
// still goes through it, at any priority. A flush writes out what is held and commits it, which
// can only be done at the normal priority: while it is raised the bytes cannot reach the disk.
// References: UEFI Specification, AllocatePool and the table of TPL restrictions; the file
// calls are file_access.cpp's.
#include "platform/uefi/written_files.h"
#include "platform/uefi/file_access.h"

namespace {

const uint32_t PIECE_SHIFT = 16;
const uint32_t PIECE_BYTES = 1u << PIECE_SHIFT;
const uint32_t PIECE_MASK = PIECE_BYTES - 1;
const uint32_t MOST_PIECES = 256; // 16 MiB, the most of a flash the tool reads
const uint8_t MOST_WRITTEN_FILES = 2;

} // namespace

struct WrittenFile {
    bool used;
    bool handle_open;
    bool deleted;      // by the tool
    bool failed;       // memory ran out, or a write to the file failed or came short
    bool close_failed; // the handle is gone, so a delete goes by the name
    FileHandle handle;
    uint64_t length;  // bytes the tool wrote
    uint64_t on_disk; // of them, written to the file
    uint8_t *pieces[MOST_PIECES];
    char name[LONGEST_NAME + 1];
    CHAR16 wide_name[LONGEST_NAME + 1];
};

namespace {

WrittenFile written_files[MOST_WRITTEN_FILES];

bool same_name(const char *a, const char *b) {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

template <typename Character> bool copy_name(Character *to, const Character *name) {
    UINTN length = 0;
    for (; name[length] != 0; ++length) {
        if (length == LONGEST_NAME) {
            return false;
        }
        to[length] = name[length];
    }
    to[length] = 0;
    return true;
}

uint8_t *piece_for(WrittenFile *file, uint64_t offset) {
    uint64_t piece = offset >> PIECE_SHIFT;
    if (piece >= MOST_PIECES) {
        return nullptr;
    }
    if (file->pieces[piece] == nullptr) {
        void *memory = nullptr;
        if (EFI_ERROR(uefi_boot->AllocatePool(EfiLoaderData, PIECE_BYTES, &memory))) {
            return nullptr;
        }
        file->pieces[piece] = static_cast<uint8_t *>(memory);
    }
    return file->pieces[piece];
}

void write_out(WrittenFile *file) {
    while (!file->failed && !file->deleted && file->handle_open && file->on_disk < file->length) {
        uint64_t left = file->length - file->on_disk;
        uint32_t within = static_cast<uint32_t>(file->on_disk & PIECE_MASK);
        UINTN asked = PIECE_BYTES - within < left ? PIECE_BYTES - within : static_cast<UINTN>(left);
        UINTN count = asked;
        uint8_t *from = file->pieces[file->on_disk >> PIECE_SHIFT] + within;
        if (!file_access_write(file->handle, &count, from) || count != asked) {
            file->failed = true;
        }
        file->on_disk += count;
    }
}

// Writes out what is held, and deletes a file the tool deleted, while file access is allowed.
void settle(WrittenFile *file) {
    if (!file->used || task_priority_raised()) {
        return;
    }
    if (!file->handle_open) {
        if (file->deleted && file->close_failed) {
            file_access_delete_named(file->wide_name);
            file->close_failed = false;
        }
        return;
    }
    write_out(file);
    if (file->deleted) {
        file_access_delete(file->handle);
        file->handle_open = false;
    }
}

void release(WrittenFile *file) {
    for (uint8_t *&piece : file->pieces) {
        if (piece != nullptr) {
            uefi_boot->FreePool(piece);
            piece = nullptr;
        }
    }
    *file = WrittenFile{};
}

} // namespace

WrittenFile *written_file_add(const char *name, const CHAR16 *wide_name, FileHandle handle) {
    for (WrittenFile &file : written_files) {
        if (!file.used && copy_name(file.name, name) && copy_name(file.wide_name, wide_name)) {
            file.used = true;
            file.handle = handle;
            file.handle_open = true;
            return &file;
        }
    }
    return nullptr;
}

WrittenFile *written_file_named(const char *name) {
    for (WrittenFile &file : written_files) {
        if (file.used && !file.deleted && same_name(file.name, name)) {
            return &file;
        }
    }
    return nullptr;
}

bool written_file_reserve(WrittenFile *file, uint32_t bytes) {
    void *zeros = nullptr;
    bool fits = !task_priority_raised() && file->handle_open &&
                !EFI_ERROR(uefi_boot->AllocatePool(EfiLoaderData, PIECE_BYTES, &zeros));
    if (fits) {
        uefi_boot->SetMem(zeros, PIECE_BYTES, 0);
    }
    for (uint32_t done = 0; fits && done < bytes;) {
        UINTN asked = bytes - done < PIECE_BYTES ? bytes - done : PIECE_BYTES;
        UINTN count = asked;
        fits = file_access_write(file->handle, &count, zeros) && count == asked;
        done += static_cast<uint32_t>(asked);
    }
    if (zeros != nullptr) {
        uefi_boot->FreePool(zeros);
    }
    return fits && file_access_position(file->handle, 0);
}

bool written_file_append(WrittenFile *file, const uint8_t *bytes, uint32_t count) {
    for (uint32_t done = 0; done < count && !file->failed;) {
        uint8_t *piece = piece_for(file, file->length);
        if (piece == nullptr) {
            file->failed = true;
            break;
        }
        uint32_t within = static_cast<uint32_t>(file->length & PIECE_MASK);
        uint32_t part = PIECE_BYTES - within < count - done ? PIECE_BYTES - within : count - done;
        for (uint32_t i = 0; i < part; ++i) {
            piece[within + i] = bytes[done + i];
        }
        done += part;
        file->length += part;
    }
    settle(file);
    return !file->failed;
}

// A flush that failed may have left the file short, as a finish that failed.
bool written_file_flush(WrittenFile *file) {
    if (task_priority_raised() || !file->handle_open || file->deleted) {
        return false;
    }
    write_out(file);
    if (file->failed || !file_access_flush(file->handle)) {
        file->failed = true;
        return false;
    }
    return true;
}

bool written_file_finish(WrittenFile *file) {
    if (task_priority_raised() || !file->handle_open) {
        return false;
    }
    write_out(file);
    if (file->failed || !file_access_flush(file->handle)) {
        file->failed = true;
        return false;
    }
    file->handle_open = false;
    file->close_failed = !file_access_close(file->handle);
    return !file->close_failed;
}

uint64_t written_file_length(const WrittenFile *file) {
    return file->length;
}

void written_file_copy(const WrittenFile *file, uint64_t offset, uint8_t *to, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, ++offset) {
        to[i] = file->pieces[offset >> PIECE_SHIFT][offset & PIECE_MASK];
    }
}

void written_file_delete(WrittenFile *file) {
    file->deleted = true;
    settle(file);
}

void written_files_release(void) {
    for (WrittenFile &file : written_files) {
        file.deleted = true;
        settle(&file);
        release(&file);
    }
}
