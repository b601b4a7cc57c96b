// What DOS says of names and disks: the name it resolves a file to, whether a name is taken,
// and the free room of the drive a name is on.
// References: Ralf Brown's Interrupt List, INT 21h AH=36h, AX=4300h and AH=60h.
#include "platform/dos/dos_calls.h"
#include "platform/platform.h"

namespace {

const char DRIVE_SEPARATOR = ':';
const uint8_t DEFAULT_DRIVE_NUMBER = 0; // AH=36h: the default drive

char upper_case(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// 1 for A: when the name begins with a drive letter, else the default drive.
uint8_t drive_number(const char *name) {
    const char letter = upper_case(name[0]);
    if (letter >= 'A' && letter <= 'Z' && name[1] == DRIVE_SEPARATOR) {
        return static_cast<uint8_t>(letter - 'A' + 1);
    }
    return DEFAULT_DRIVE_NUMBER;
}

bool same_text(const char *first, const char *second) {
    for (; *first != '\0' && *first == *second; ++first, ++second) {
    }
    return *first == *second;
}

char first_resolved[TRUE_NAME_BYTES];
char second_resolved[TRUE_NAME_BYTES];

} // namespace

// DOS folds case, ".\" and "..", the current folder and the drive letter into the name it
// resolves; a name it cannot resolve reaches no file the other could be.
bool file_names_one_file(const char *first, const char *second) {
    return dos_true_name(first, first_resolved) && dos_true_name(second, second_resolved) &&
           same_text(first_resolved, second_resolved);
}

bool file_name_taken(const char *name) {
    return dos_name_exists(name);
}

bool disk_space(const char *name, DiskSpace *space) {
    uint8_t drive = drive_number(name);
    if (drive == DEFAULT_DRIVE_NUMBER) {
        drive = static_cast<uint8_t>(dos_default_drive() + 1);
    }
    uint32_t cluster_bytes = 0;
    uint16_t free_clusters = 0;
    if (!dos_free_space(drive, &cluster_bytes, &free_clusters)) {
        return false;
    }
    space->disk = drive;
    space->free_bytes = static_cast<uint64_t>(cluster_bytes) * free_clusters;
    return true;
}
