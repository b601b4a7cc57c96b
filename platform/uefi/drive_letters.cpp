// The drive letter operation.
#include "platform/platform.h"

// UEFI names volumes (fs0:), not drive letters, and never asks for another disk.
DriveLetter drive_letter(char letter) {
    return DriveLetter{letter, NO_OTHER_LETTER};
}
