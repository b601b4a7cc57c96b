// The file calls of a run, made one of two ways. Started by the shell, through the shell's
// protocol: names are taken relative to its current directory, its mappings such as fs0: work,
// and a name may open a handle the shell owns (its standard input, its console, NUL). Started
// by the firmware, through the file system of the volume the program was loaded from: names are
// taken from that volume's root. files.cpp and written_files.cpp keep the rules (create-new,
// flush before close, delete what was not completed); the one thing they ask of the way is
// whose a handle without file information is.
#ifndef MORVI_PLATFORM_UEFI_FILE_ACCESS_H
#define MORVI_PLATFORM_UEFI_FILE_ACCESS_H

#include "platform/uefi/uefi.h"

// A shell file handle, or an EFI_FILE_PROTOCOL of the volume.
typedef void *FileHandle;

// Started by the firmware: the root folder of the volume the program was loaded from. False
// when the firmware gives no file system there (a network boot); every open then fails.
bool volume_open(void);
// Closes the root folder, after every file of the run.
void volume_close(void);

bool file_access_open(const CHAR16 *name, UINT64 mode, FileHandle *handle);
// Pool memory the caller frees; null when there is none, as for what the shell opens without
// file information (NUL).
EFI_FILE_INFO *file_access_info(FileHandle handle);
// True where a handle without file information is the shell's own (NUL, its standard input and
// output), which it closes itself; a volume's file without it is closed like any other.
bool file_access_info_missing_means_lent(void);
// count is what was asked for and becomes what was done.
bool file_access_read(FileHandle handle, UINTN *count, void *bytes);
bool file_access_write(FileHandle handle, UINTN *count, const void *bytes);
// FILE_POSITION_END for the end of the file.
const UINT64 FILE_POSITION_END = 0xFFFFFFFFFFFFFFFFull;
bool file_access_position(FileHandle handle, UINT64 position);
bool file_access_flush(FileHandle handle);
bool file_access_close(FileHandle handle);
// Closes the handle whether or not the file went.
bool file_access_delete(FileHandle handle);
bool file_access_delete_named(const CHAR16 *name);

#endif
