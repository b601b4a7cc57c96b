// The file calls of a run, made one of three ways. Started by the shell, through the shell's
// protocol: names are taken relative to its current directory, its mappings such as fs0: work,
// and a name may open a handle the shell owns (its standard input, its console, NUL). Started
// by the firmware, through the file system of the volume the program was loaded from: names are
// taken from that volume's root. Booted over the network, a server's name ("http://...",
// "tftp://...") is a file held in memory (remote_files.h), and no volume is written.
// files.cpp and written_files.cpp keep the rules (create-new, flush before close, delete what
// was not completed); the things they ask of the way are whose a handle without file
// information is, and whether a name is a server's.
#ifndef MORVI_PLATFORM_UEFI_FILE_ACCESS_H
#define MORVI_PLATFORM_UEFI_FILE_ACCESS_H

#include "platform/uefi/uefi.h"

// A shell file handle, or an EFI_FILE_PROTOCOL of the volume.
typedef void *FileHandle;

// The longest name the file calls take, in characters.
const UINTN LONGEST_NAME = 512;
// The name as the shell passed it, or the 8-bit one widened; "/" as "\". False when it is
// longer than LONGEST_NAME.
bool name_widen(const char *name, CHAR16 *to);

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
// True for a server's name: it is never fetched to learn whether it exists, and reaches no
// volume.
bool file_access_remote(const CHAR16 *name);

// The volume a name is on and its path from that volume's root, as an open of the name takes
// them: started by the shell, its mapping, or for a name without one its current directory,
// joined in front; started by the firmware, the one volume, the name as it is. The path may
// still hold "." and ".." and empty parts. False when the name reaches no volume, or the path
// is longer than LONGEST_NAME.
bool file_access_locate(const CHAR16 *name, EFI_HANDLE *volume, CHAR16 *path);
// The root folder of that volume, opened for reading, for the caller to close; null when it
// cannot be had.
EFI_FILE_PROTOCOL *file_access_volume_root(EFI_HANDLE volume);
// The information of that kind (EFI_FILE_INFO, EFI_FILE_SYSTEM_INFO) of a file of a volume, in
// pool memory the caller frees; null when it cannot be had.
void *file_access_volume_info(EFI_FILE_PROTOCOL *file, EFI_GUID *kind);

#endif
