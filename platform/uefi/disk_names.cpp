// What the volumes say of names: whether two names reach one file, and the free room of the
// volume a name is on. A name is where an open of it would go (file_access_locate): a volume,
// and a path from its root, compared once empty parts and "." are dropped, ".." taken back and
// trailing dots and blanks trimmed (no FAT name ends in them), without regard to case. Where
// both names open, each part of the path is the name its file information gives, so an 8.3
// alias and its long name come out alike. The parts are opened through the volume's own file
// protocol, also under the shell: the shell opens names, not one part after another.
// Volumes are told apart by their handle, so two mappings of one volume are one disk.
// References: UEFI Specification, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL, EFI_FILE_PROTOCOL.Open and
// GetInfo, EFI_FILE_INFO, EFI_FILE_SYSTEM_INFO and the table of TPL restrictions.
#include "platform/platform.h"
#include "platform/uefi/file_access.h"
#include "platform/uefi/remote_files.h"
#include "platform/uefi/uefi.h"

namespace {

const CHAR16 BACKSLASH = '\\';
const CHAR16 DOT = '.';
const CHAR16 BLANK = ' ';
// Case folds as the firmware's English collation folds it: ASCII and Latin-1 letters.
const CHAR16 LOWER_A = 'a';
const CHAR16 LOWER_Z = 'z';
const CHAR16 LATIN_1_LOWER_FIRST = 0xE0;
const CHAR16 LATIN_1_LOWER_LAST = 0xFE;
const CHAR16 LATIN_1_DIVISION_SIGN = 0xF7; // no letter
const CHAR16 TO_UPPER = 'a' - 'A';
const uint8_t MOST_VOLUMES = 8;

EFI_GUID file_info_guid = EFI_FILE_INFO_ID;
EFI_GUID file_system_info_guid = EFI_FILE_SYSTEM_INFO_ID;

// A path from the root has "\" before each part, and is "\" alone for the root.
struct Place {
    bool located; // else path is the name itself, trimmed as a path is
    EFI_HANDLE volume;
    CHAR16 path[LONGEST_NAME + 1];
    CHAR16 named[LONGEST_NAME + 1]; // path, each part as its file information names it
};

Place first_place;
Place second_place;
CHAR16 wide[LONGEST_NAME + 1];
CHAR16 opened_path[LONGEST_NAME + 1];
EFI_HANDLE volumes_seen[MOST_VOLUMES];

CHAR16 folded(CHAR16 character) {
    bool lower = (character >= LOWER_A && character <= LOWER_Z) ||
                 (character >= LATIN_1_LOWER_FIRST && character <= LATIN_1_LOWER_LAST &&
                  character != LATIN_1_DIVISION_SIGN);
    return lower ? static_cast<CHAR16>(character - TO_UPPER) : character;
}

bool same_path(const CHAR16 *first, const CHAR16 *second) {
    for (; *first != 0 && folded(*first) == folded(*second); ++first, ++second) {
    }
    return *first == *second;
}

bool append(CHAR16 *path, UINTN *length, CHAR16 character) {
    if (*length >= LONGEST_NAME) {
        return false;
    }
    path[(*length)++] = character;
    return true;
}

bool is_dot(const CHAR16 *part, UINTN size) {
    return size == 1 && part[0] == DOT;
}

bool is_dot_dot(const CHAR16 *part, UINTN size) {
    return size == 2 && part[0] == DOT && part[1] == DOT;
}

UINTN part_size(const CHAR16 *part) {
    UINTN size = 0;
    while (part[size] != 0 && part[size] != BACKSLASH) {
        ++size;
    }
    return size;
}

// ".." at the root stays there, as a DOS path does; a name that then opens nothing compares
// by its path alone.
bool normalise(const CHAR16 *from, CHAR16 *to) {
    UINTN length = 0;
    for (const CHAR16 *part = from; *part != 0;) {
        UINTN size = part_size(part);
        if (is_dot_dot(part, size)) {
            while (length > 0 && to[--length] != BACKSLASH) {
            }
        } else if (!is_dot(part, size)) {
            UINTN kept = size;
            while (kept > 0 && (part[kept - 1] == DOT || part[kept - 1] == BLANK)) {
                --kept;
            }
            if (kept != 0 && !append(to, &length, BACKSLASH)) {
                return false;
            }
            for (UINTN i = 0; i < kept; ++i) {
                if (!append(to, &length, part[i])) {
                    return false;
                }
            }
        }
        part += size;
        if (*part == BACKSLASH) {
            ++part;
        }
    }
    if (length == 0) {
        to[length++] = BACKSLASH;
    }
    to[length] = 0;
    return true;
}

// A name that is too long reaches nothing, and so is no other name.
void place_of(const char *name, Place *place) {
    place->located = false;
    place->path[0] = 0;
    place->named[0] = 0;
    if (!name_widen(name, wide)) {
        return;
    }
    if (file_access_locate(wide, &place->volume, opened_path) &&
        normalise(opened_path, place->path)) {
        place->located = true;
    } else if (!normalise(wide, place->path)) {
        place->path[0] = 0;
    }
}

bool append_name(CHAR16 *path, UINTN *length, const CHAR16 *name) {
    if (!append(path, length, BACKSLASH)) {
        return false;
    }
    for (; *name != 0; ++name) {
        if (!append(path, length, *name)) {
            return false;
        }
    }
    return true;
}

// Each part opened from the one before, read only, its own handle closed once the next is
// open; false when a part does not open (the name is not there) or gives no information.
bool name_by_information(Place *place) {
    EFI_FILE_PROTOCOL *folder = file_access_volume_root(place->volume);
    UINTN length = 0;
    bool there = folder != nullptr;
    for (CHAR16 *part = place->path + 1; there && *part != 0;) {
        UINTN size = part_size(part);
        CHAR16 after = part[size];
        part[size] = 0;
        EFI_FILE_PROTOCOL *next = nullptr;
        there = !EFI_ERROR(folder->Open(folder, &next, part, EFI_FILE_MODE_READ, 0));
        part[size] = after;
        folder->Close(folder);
        folder = there ? next : nullptr;
        EFI_FILE_INFO *info =
            there ? static_cast<EFI_FILE_INFO *>(file_access_volume_info(folder, &file_info_guid))
                  : nullptr;
        there = info != nullptr && append_name(place->named, &length, info->FileName);
        if (info != nullptr) {
            uefi_boot->FreePool(info);
        }
        part += size;
        if (*part == BACKSLASH) {
            ++part;
        }
    }
    if (folder != nullptr) {
        folder->Close(folder);
    }
    if (there && length == 0) {
        place->named[length++] = BACKSLASH;
    }
    place->named[there ? length : 0] = 0;
    return there;
}

// 1 for the first volume asked about, and so on; 0 once the table is full.
uint32_t volume_number(EFI_HANDLE volume) {
    for (uint8_t i = 0; i < MOST_VOLUMES; ++i) {
        if (volumes_seen[i] == nullptr) {
            volumes_seen[i] = volume;
        }
        if (volumes_seen[i] == volume) {
            return i + 1u;
        }
    }
    return 0;
}

// True when either name is a server's; *one_file then says whether both are the same one.
bool remote_one_file(const char *first, const char *second, bool *one_file) {
    if (!name_widen(first, first_place.path) || !name_widen(second, second_place.path)) {
        return false;
    }
    bool first_remote = file_access_remote(first_place.path);
    bool second_remote = file_access_remote(second_place.path);
    *one_file =
        first_remote && second_remote && remote_names_one_file(first_place.path, second_place.path);
    return first_remote || second_remote;
}

} // namespace

// At a raised priority no file may be opened, so the paths alone decide.
bool file_names_one_file(const char *first, const char *second) {
    bool one_file = false;
    if (remote_one_file(first, second, &one_file)) {
        return one_file;
    }
    place_of(first, &first_place);
    place_of(second, &second_place);
    if (first_place.located != second_place.located) {
        return false;
    }
    if (!first_place.located) {
        return first_place.path[0] != 0 && same_path(first_place.path, second_place.path);
    }
    if (first_place.volume != second_place.volume) {
        return false;
    }
    if (!task_priority_raised() && name_by_information(&first_place) &&
        name_by_information(&second_place)) {
        return same_path(first_place.named, second_place.named);
    }
    return same_path(first_place.path, second_place.path);
}

// A server says nothing of its free room.
bool disk_space(const char *name, DiskSpace *space) {
    if (task_priority_raised() || (name_widen(name, wide) && file_access_remote(wide))) {
        return false;
    }
    place_of(name, &first_place);
    uint32_t disk = first_place.located ? volume_number(first_place.volume) : 0;
    EFI_FILE_PROTOCOL *root = disk != 0 ? file_access_volume_root(first_place.volume) : nullptr;
    if (root == nullptr) {
        return false;
    }
    EFI_FILE_SYSTEM_INFO *info =
        static_cast<EFI_FILE_SYSTEM_INFO *>(file_access_volume_info(root, &file_system_info_guid));
    root->Close(root);
    if (info == nullptr) {
        return false;
    }
    space->disk = disk;
    space->free_bytes = info->FreeSpace;
    uefi_boot->FreePool(info);
    return true;
}
