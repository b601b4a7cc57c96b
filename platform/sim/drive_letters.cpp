// The drive letter operation.
#include "platform/platform.h"

// The simulated PC's files are host files: no letter shares a drive with another.
DriveLetter drive_letter(char letter) {
    return DriveLetter{letter, NO_OTHER_LETTER};
}
