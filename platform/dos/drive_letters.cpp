// drive_letter from DOS's logical drive map: a floppy drive that DOS serves under two letters
// (one drive in the machine, A: and B:) answers with the letter it was last used under.
// References: Ralf Brown's Interrupt List, INT 21h AH=19h and AX=440Eh.
#include "platform/dos/dos_calls.h"
#include "platform/platform.h"

DriveLetter drive_letter(char letter) {
    uint8_t drive = letter == DEFAULT_DRIVE ? static_cast<uint8_t>(dos_default_drive() + 1)
                                            : static_cast<uint8_t>(letter - 'A' + 1);
    DriveLetter answer = {static_cast<char>('A' + drive - 1), NO_OTHER_LETTER};
    uint8_t served_as = DRIVE_ONLY_LETTER;
    // A fixed disk, a network drive, no such drive or a DOS before 3.2: no swap to ask for.
    if (dos_logical_drive_map(drive, &served_as) && served_as != DRIVE_ONLY_LETTER) {
        answer.served_as = static_cast<char>('A' + served_as - 1);
    }
    return answer;
}
