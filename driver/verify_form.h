// /V: reads every block the image would write and compares it with the image; writes nothing.
#ifndef MORVI_DRIVER_VERIFY_FORM_H
#define MORVI_DRIVER_VERIFY_FORM_H

#include "platform/platform.h"

#include <stdint.h>

// Takes ownership of the open image and closes it; image_size is the size the file system
// reports. Returns the exit status.
int run_verify(Stream image, const char *image_name, uint32_t image_size);

void reset_verify_form_state(void);

#endif
