// Files on a server, the third way of file_access.cpp beside the shell and the volume, in network
// mode only: names "http://..." and "tftp://..." (either case), which reach here widened, with
// each "/" as "\". A file opened for reading is fetched whole into pool memory; one created is
// a new memory file, never fetched. Reads, writes and the position work on the memory; a flush
// stores the whole file by HTTP PUT (never by TFTP); a close or a delete only drops the memory.
#ifndef MORVI_PLATFORM_UEFI_REMOTE_FILES_H
#define MORVI_PLATFORM_UEFI_REMOTE_FILES_H

#include "platform/uefi/file_access.h"

// True for a server's name in network mode.
bool remote_name(const CHAR16 *name);
// True for a handle remote_open gave.
bool remote_handle(FileHandle handle);
// Two server names reach one file when they are equal but for case (and "/" against "\").
bool remote_names_one_file(const CHAR16 *first, const CHAR16 *second);

// EFI_FILE_MODE_READ alone fetches the file; with EFI_FILE_MODE_CREATE the file starts empty.
bool remote_open(const CHAR16 *name, UINT64 mode, FileHandle *handle);
EFI_FILE_INFO *remote_info(FileHandle handle);
bool remote_read(FileHandle handle, UINTN *count, void *bytes);
bool remote_write(FileHandle handle, UINTN *count, const void *bytes);
bool remote_position(FileHandle handle, UINT64 position);
// Sends nothing when every byte is stored already.
bool remote_flush(FileHandle handle);
void remote_close(FileHandle handle);

// The outcome of a file call on a name that is no server's.
void remote_outcome_clear(void);

// Program end: every remote file's memory goes.
void remote_files_release(void);

#endif
