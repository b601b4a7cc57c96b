// Names as DOS resolves them: the drive a name is on, and its canonical form (INT 21h AH=60h,
// "truename"): the drive letter added, letters upper case, '/' as '\', '.' and '..' resolved
// against the current folder (the root: the rig's DOS has no other), each part cut to 8.3 and
// '*' spread into '?'. A device name without a folder, or in \DEV, is "X:/NAME.EXT". The name
// need not exist.
// References: the DOS interrupt list (INT 21h AH=60h).
#ifndef MORVI_VPC_DOS_NAMES_H
#define MORVI_VPC_DOS_NAMES_H

#include <cstdint>
#include <functional>
#include <string>

namespace vpc {

constexpr uint16_t DOS_ERROR_INVALID_COMPONENT = 0x02; // AH=60h: a bad part, or a drive alone
constexpr uint16_t DOS_ERROR_MALFORMED_PATH = 0x03;    // AH=60h: or a drive DOS does not have
constexpr size_t DOS_PATH_BUFFER = 128;                // AH=60h's buffer, its NUL included

struct TruenameResult {
    bool ok;
    std::string name;   // on success
    uint16_t error = 0; // else
};

// The drive letter (upper case) a name is on: its own, or the default drive.
char drive_of(const std::string &name, char default_drive);

// drive_exists: whether DOS has a drive of that upper-case letter.
TruenameResult truename(const std::string &name, char default_drive,
                        const std::function<bool(char)> &drive_exists);

} // namespace vpc

#endif
