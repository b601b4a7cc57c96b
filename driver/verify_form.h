// /V: reads every block the image would write and compares it with the image; writes nothing.
#ifndef MORVI_DRIVER_VERIFY_FORM_H
#define MORVI_DRIVER_VERIFY_FORM_H

#include "platform/platform.h"

// Takes ownership of the open image and closes it. Returns the exit status.
int run_verify(Stream image, const char *image_name);

#endif
