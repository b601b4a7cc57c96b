// The shell's file functions when the shell started the program, else EFI_FILE_PROTOCOL from
// the volume that LoadedImage names; the shell is never looked for in the second case, so a
// shell that happens to be running elsewhere does not take the names relative to its own
// current directory.
// A name's volume and path are the shell's own resolve of it (GetDevicePathFromFilePath, which
// its opens go through too): the device path of a volume, then file path nodes. In network mode
// a server's name is remote_files.cpp's, whatever started the program.
// References: UEFI Shell Specification, EFI_SHELL_PROTOCOL (OpenFileByName, GetFileInfo,
// ReadFile, WriteFile, SetFilePosition, FlushFile, CloseFile, DeleteFile, DeleteFileByName,
// GetDevicePathFromFilePath); UEFI Specification, EFI_LOADED_IMAGE_PROTOCOL,
// EFI_SIMPLE_FILE_SYSTEM_PROTOCOL.OpenVolume, EFI_FILE_PROTOCOL, EFI_FILE_INFO,
// EFI_BOOT_SERVICES.LocateDevicePath, the file path media device path node.
#include "platform/uefi/file_access.h"
#include "platform/platform.h"
#include "platform/uefi/remote_files.h"

namespace {

EFI_GUID loaded_image_guid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
EFI_GUID file_system_guid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;
EFI_GUID file_info_guid = EFI_FILE_INFO_ID;

const CHAR16 FORWARD_SLASH = '/';
const CHAR16 BACKSLASH = '\\';

EFI_FILE_PROTOCOL *volume_root;
EFI_HANDLE volume_device;

bool through_shell(void) {
    return uefi_shell != nullptr;
}

EFI_FILE_PROTOCOL *volume_file(FileHandle handle) {
    return static_cast<EFI_FILE_PROTOCOL *>(handle);
}

bool append(CHAR16 *path, UINTN *length, CHAR16 character) {
    if (*length >= LONGEST_NAME) {
        return false;
    }
    path[(*length)++] = character;
    return true;
}

// The text of the file path nodes that follow a volume's device path, joined by "\"; a node
// that begins with "\" starts again from the root, as an open of it from a folder would.
// Nodes need not be aligned, so the characters are read a byte at a time.
bool file_path_of(const EFI_DEVICE_PATH *node, CHAR16 *path) {
    const UINTN BITS_PER_BYTE = 8;
    UINTN length = 0;
    for (; !IsDevicePathEnd(node); node = NextDevicePathNode(node)) {
        UINTN node_bytes = DevicePathNodeLength(node);
        if (DevicePathType(node) != MEDIA_DEVICE_PATH ||
            DevicePathSubType(node) != MEDIA_FILEPATH_DP ||
            node_bytes < SIZE_OF_FILEPATH_DEVICE_PATH) {
            return false;
        }
        const uint8_t *text =
            reinterpret_cast<const uint8_t *>(node) + SIZE_OF_FILEPATH_DEVICE_PATH;
        UINTN characters = (node_bytes - SIZE_OF_FILEPATH_DEVICE_PATH) / sizeof(CHAR16);
        for (UINTN i = 0; i < characters; ++i) {
            const uint8_t *low = text + i * sizeof(CHAR16);
            CHAR16 character = static_cast<CHAR16>(low[0] | low[1] << BITS_PER_BYTE);
            if (character == 0) {
                break;
            }
            if (i == 0 && character == BACKSLASH) {
                length = 0;
            } else if (i == 0 && length != 0 && !append(path, &length, BACKSLASH)) {
                return false;
            }
            if (!append(path, &length, character)) {
                return false;
            }
        }
    }
    path[length] = 0;
    return true;
}

bool shell_locate(const CHAR16 *name, EFI_HANDLE *volume, CHAR16 *path) {
    if (uefi_shell->GetDevicePathFromFilePath == nullptr) {
        return false;
    }
    EFI_DEVICE_PATH *whole = uefi_shell->GetDevicePathFromFilePath(name);
    if (whole == nullptr) {
        return false;
    }
    EFI_DEVICE_PATH *rest = whole;
    bool found = !EFI_ERROR(uefi_boot->LocateDevicePath(&file_system_guid, &rest, volume)) &&
                 file_path_of(rest, path);
    uefi_boot->FreePool(whole);
    return found;
}

} // namespace

bool name_widen(const char *name, CHAR16 *to) {
    const CHAR16 *typed = argument_as_typed(name);
    UINTN length = 0;
    for (; name[length] != 0; ++length) {
        if (length == LONGEST_NAME) {
            return false;
        }
        CHAR16 character =
            typed != nullptr ? typed[length] : static_cast<unsigned char>(name[length]);
        to[length] = character == FORWARD_SLASH ? BACKSLASH : character;
    }
    to[length] = 0;
    return true;
}

// GetInfo says how much room its answer takes when given none.
void *file_access_volume_info(EFI_FILE_PROTOCOL *file, EFI_GUID *kind) {
    UINTN size = 0;
    if (file->GetInfo(file, kind, &size, nullptr) != EFI_BUFFER_TOO_SMALL) {
        return nullptr;
    }
    void *memory = nullptr;
    if (EFI_ERROR(uefi_boot->AllocatePool(EfiLoaderData, size, &memory))) {
        return nullptr;
    }
    if (EFI_ERROR(file->GetInfo(file, kind, &size, memory))) {
        uefi_boot->FreePool(memory);
        return nullptr;
    }
    return memory;
}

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
    volume_device = static_cast<EFI_LOADED_IMAGE *>(image)->DeviceHandle;
    return true;
}

void volume_close(void) {
    if (volume_root != nullptr) {
        volume_root->Close(volume_root);
        volume_root = nullptr;
        volume_device = nullptr;
    }
}

// In network mode nothing is written to a volume: the RAM disk of a disk image booted over
// HTTP is gone at the power cut, and iPXE's file system is read only.
bool file_access_open(const CHAR16 *name, UINT64 mode, FileHandle *handle) {
    if (remote_name(name)) {
        return remote_open(name, mode, handle);
    }
    remote_outcome_clear();
    *handle = nullptr;
    if (network_mode() && mode != EFI_FILE_MODE_READ) {
        return false;
    }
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
    if (remote_handle(handle)) {
        return remote_info(handle);
    }
    return through_shell() ? uefi_shell->GetFileInfo(handle)
                           : static_cast<EFI_FILE_INFO *>(
                                 file_access_volume_info(volume_file(handle), &file_info_guid));
}

bool file_access_info_missing_means_lent(void) {
    return through_shell();
}

bool file_access_read(FileHandle handle, UINTN *count, void *bytes) {
    if (remote_handle(handle)) {
        return remote_read(handle, count, bytes);
    }
    EFI_STATUS status = through_shell()
                            ? uefi_shell->ReadFile(handle, count, bytes)
                            : volume_file(handle)->Read(volume_file(handle), count, bytes);
    return !EFI_ERROR(status);
}

bool file_access_write(FileHandle handle, UINTN *count, const void *bytes) {
    if (remote_handle(handle)) {
        return remote_write(handle, count, bytes);
    }
    void *from = const_cast<void *>(bytes);
    EFI_STATUS status = through_shell()
                            ? uefi_shell->WriteFile(handle, count, from)
                            : volume_file(handle)->Write(volume_file(handle), count, from);
    return !EFI_ERROR(status);
}

bool file_access_position(FileHandle handle, UINT64 position) {
    if (remote_handle(handle)) {
        return remote_position(handle, position);
    }
    EFI_STATUS status = through_shell()
                            ? uefi_shell->SetFilePosition(handle, position)
                            : volume_file(handle)->SetPosition(volume_file(handle), position);
    return !EFI_ERROR(status);
}

bool file_access_flush(FileHandle handle) {
    if (remote_handle(handle)) {
        return remote_flush(handle);
    }
    EFI_STATUS status = through_shell() ? uefi_shell->FlushFile(handle)
                                        : volume_file(handle)->Flush(volume_file(handle));
    return !EFI_ERROR(status);
}

// A server's file is never sent by a close.
bool file_access_close(FileHandle handle) {
    if (remote_handle(handle)) {
        remote_close(handle);
        return true;
    }
    EFI_STATUS status = through_shell() ? uefi_shell->CloseFile(handle)
                                        : volume_file(handle)->Close(volume_file(handle));
    return !EFI_ERROR(status);
}

// A file that could not go comes back as a warning, which is no success here.
// A server's file the run made only drops its memory: nothing is ever deleted on a server.
bool file_access_delete(FileHandle handle) {
    if (remote_handle(handle)) {
        remote_close(handle);
        return true;
    }
    EFI_STATUS status = through_shell() ? uefi_shell->DeleteFile(handle)
                                        : volume_file(handle)->Delete(volume_file(handle));
    return status == EFI_SUCCESS;
}

bool file_access_delete_named(const CHAR16 *name) {
    if (remote_name(name)) {
        return true;
    }
    if (through_shell()) {
        return !EFI_ERROR(uefi_shell->DeleteFileByName(name));
    }
    FileHandle handle = nullptr;
    return file_access_open(name, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, &handle) &&
           file_access_delete(handle);
}

bool file_access_remote(const CHAR16 *name) {
    return remote_name(name);
}

bool file_access_locate(const CHAR16 *name, EFI_HANDLE *volume, CHAR16 *path) {
    if (remote_name(name)) {
        return false;
    }
    if (through_shell()) {
        return shell_locate(name, volume, path);
    }
    if (volume_root == nullptr) {
        return false;
    }
    UINTN length = 0;
    for (; name[length] != 0; ++length) {
        if (length == LONGEST_NAME) {
            return false;
        }
        path[length] = name[length];
    }
    path[length] = 0;
    *volume = volume_device;
    return true;
}

EFI_FILE_PROTOCOL *file_access_volume_root(EFI_HANDLE volume) {
    void *file_system = nullptr;
    EFI_FILE_PROTOCOL *root = nullptr;
    if (EFI_ERROR(uefi_boot->HandleProtocol(volume, &file_system_guid, &file_system)) ||
        EFI_ERROR(
            static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *>(file_system)
                ->OpenVolume(static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *>(file_system), &root))) {
        return nullptr;
    }
    return root;
}
