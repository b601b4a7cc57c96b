// Files the tool creates (a backup, a copy of the flash). No file may be written while the task
// priority is raised, and that is when the EC's flash is read, so every byte is kept in pool
// memory: it goes to the file at once while file access is allowed, else when the core finishes
// the file, once the keyboard works again. The same memory serves a read back of the file at
// any priority (a restore).
#ifndef MORVI_PLATFORM_UEFI_WRITTEN_FILES_H
#define MORVI_PLATFORM_UEFI_WRITTEN_FILES_H

#include "platform/uefi/file_access.h"

#include <stdint.h>

struct WrittenFile;

// A record for a file just created, with its name as the core and as the file calls take it and
// its handle; null when none is free.
WrittenFile *written_file_add(const char *name, const CHAR16 *wide_name, FileHandle handle);
// The record of a file of that name the tool created and has not deleted, or null.
WrittenFile *written_file_named(const char *name);

// Zeros from the start of the file up to bytes, and the position back at the start, while file
// access is allowed: the bytes held later overwrite them, so a full disk shows before anything
// is sent. False when they did not fit; the caller deletes the file.
bool written_file_reserve(WrittenFile *file, uint32_t bytes);
// Keeps count bytes, and writes what is held when file access is allowed; false when memory ran
// out or a write to the file failed or came short (a full disk).
bool written_file_append(WrittenFile *file, const uint8_t *bytes, uint32_t count);
// What is held goes to the file, which is flushed and stays open; false when any of that failed,
// or when the priority is raised, when nothing can reach the disk.
bool written_file_flush(WrittenFile *file);
// What is held goes to the file, which is flushed and closed; false when any of that failed, or
// when the priority is raised. A file that failed keeps its handle for the delete that follows.
bool written_file_finish(WrittenFile *file);
uint64_t written_file_length(const WrittenFile *file);
// Copies count bytes from offset, which the caller keeps within the length.
void written_file_copy(const WrittenFile *file, uint64_t offset, uint8_t *to, uint32_t count);
// The file goes at once, or once the priority drops (program end at the latest).
void written_file_delete(WrittenFile *file);

// Program end, at the task priority the program started with: a file the tool never finished
// is incomplete and goes, one it deleted goes now; then every record is freed.
void written_files_release(void);

#endif
