// The shell's file functions when the shell started the program, else EFI_FILE_PROTOCOL from
// the volume that LoadedImage names; the shell is never looked for in the second case, so a
// shell that happens to be running elsewhere does not take the names relative to its own
// current directory.
// References: UEFI Shell Specification, EFI_SHELL_PROTOCOL (OpenFileByName, GetFileInfo,
// ReadFile, WriteFile, SetFilePosition, FlushFile, CloseFile, DeleteFile, DeleteFileByName);
// UEFI Specification, EFI_LOADED_IMAGE_PROTOCOL, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL.OpenVolume,
// EFI_FILE_PROTOCOL and EFI_FILE_INFO.
#include "platform/uefi/file_access.h"

namespace {

EFI_GUID loaded_image_guid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
EFI_GUID file_system_guid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;
EFI_GUID file_info_guid = EFI_FILE_INFO_ID;

EFI_FILE_PROTOCOL *volume_root;

bool through_shell(void) {
    return uefi_shell != nullptr;
}

EFI_FILE_PROTOCOL *volume_file(FileHandle handle) {
    return static_cast<EFI_FILE_PROTOCOL *>(handle);
}

// GetInfo says how much room its answer takes when given none.
EFI_FILE_INFO *volume_info(EFI_FILE_PROTOCOL *file) {
    UINTN size = 0;
    if (file->GetInfo(file, &file_info_guid, &size, nullptr) != EFI_BUFFER_TOO_SMALL) {
        return nullptr;
    }
    void *memory = nullptr;
    if (EFI_ERROR(uefi_boot->AllocatePool(EfiLoaderData, size, &memory))) {
        return nullptr;
    }
    if (EFI_ERROR(file->GetInfo(file, &file_info_guid, &size, memory))) {
        uefi_boot->FreePool(memory);
        return nullptr;
    }
    return static_cast<EFI_FILE_INFO *>(memory);
}

} // namespace

bool volume_open(void) {
    void *image = nullptr;
    void *file_system = nullptr;
    if (EFI_ERROR(uefi_boot->HandleProtocol(uefi_image, &loaded_image_guid, &image)) ||
        EFI_ERROR(uefi_boot->HandleProtocol(static_cast<EFI_LOADED_IMAGE *>(image)->DeviceHandle,
                                            &file_system_guid, &file_system))) {
        return false;
    }
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *volume =
        static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *>(file_system);
    EFI_FILE_PROTOCOL *root = nullptr;
    if (EFI_ERROR(volume->OpenVolume(volume, &root))) {
        return false;
    }
    volume_root = root;
    return true;
}

void volume_close(void) {
    if (volume_root != nullptr) {
        volume_root->Close(volume_root);
        volume_root = nullptr;
    }
}

bool file_access_open(const CHAR16 *name, UINT64 mode, FileHandle *handle) {
    if (through_shell()) {
        SHELL_FILE_HANDLE opened = nullptr;
        bool done = !EFI_ERROR(uefi_shell->OpenFileByName(name, &opened, mode));
        *handle = opened;
        return done;
    }
    EFI_FILE_PROTOCOL *opened = nullptr;
    bool done =
        volume_root != nullptr &&
        !EFI_ERROR(volume_root->Open(volume_root, &opened, const_cast<CHAR16 *>(name), mode, 0));
    *handle = opened;
    return done;
}

EFI_FILE_INFO *file_access_info(FileHandle handle) {
    return through_shell() ? uefi_shell->GetFileInfo(handle) : volume_info(volume_file(handle));
}

bool file_access_info_missing_means_lent(void) {
    return through_shell();
}

bool file_access_read(FileHandle handle, UINTN *count, void *bytes) {
    EFI_STATUS status = through_shell()
                            ? uefi_shell->ReadFile(handle, count, bytes)
                            : volume_file(handle)->Read(volume_file(handle), count, bytes);
    return !EFI_ERROR(status);
}

bool file_access_write(FileHandle handle, UINTN *count, const void *bytes) {
    void *from = const_cast<void *>(bytes);
    EFI_STATUS status = through_shell()
                            ? uefi_shell->WriteFile(handle, count, from)
                            : volume_file(handle)->Write(volume_file(handle), count, from);
    return !EFI_ERROR(status);
}

bool file_access_position(FileHandle handle, UINT64 position) {
    EFI_STATUS status = through_shell()
                            ? uefi_shell->SetFilePosition(handle, position)
                            : volume_file(handle)->SetPosition(volume_file(handle), position);
    return !EFI_ERROR(status);
}

bool file_access_flush(FileHandle handle) {
    EFI_STATUS status = through_shell() ? uefi_shell->FlushFile(handle)
                                        : volume_file(handle)->Flush(volume_file(handle));
    return !EFI_ERROR(status);
}

bool file_access_close(FileHandle handle) {
    EFI_STATUS status = through_shell() ? uefi_shell->CloseFile(handle)
                                        : volume_file(handle)->Close(volume_file(handle));
    return !EFI_ERROR(status);
}

// A file that could not go comes back as a warning, which is no success here.
bool file_access_delete(FileHandle handle) {
    EFI_STATUS status = through_shell() ? uefi_shell->DeleteFile(handle)
                                        : volume_file(handle)->Delete(volume_file(handle));
    return status == EFI_SUCCESS;
}

bool file_access_delete_named(const CHAR16 *name) {
    if (through_shell()) {
        return !EFI_ERROR(uefi_shell->DeleteFileByName(name));
    }
    FileHandle handle = nullptr;
    return file_access_open(name, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, &handle) &&
           file_access_delete(handle);
}
