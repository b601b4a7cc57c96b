// The keyboard buffer operation.
#include "platform/platform.h"

// The simulated PC has no BIOS and so no BIOS keyboard buffer: no key can have been typed ahead.
void keyboard_buffer_flush(void) {}
