// Keys the tool asks for, and the end of a run started by the firmware. Placeholder until the
// console input is read here: no key ever comes, so a question is answered as Esc would be.
#include "platform/platform.h"

KeyPressed key_wait(uint32_t) {
    return KEY_ESCAPE;
}

void power_off_wait(void) {}
