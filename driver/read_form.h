// /R: reads the EC's flash from address 0 into the new output file.
#ifndef MORVI_DRIVER_READ_FORM_H
#define MORVI_DRIVER_READ_FORM_H

#include <stdint.h>

// The output file is created; size is a whole number of blocks, at most 256. Returns the exit
// status.
int run_read(uint32_t size);

#endif
