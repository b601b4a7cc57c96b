// Writes the open image into the EC's flash block by block, with read-back verify; with /B the
// blocks it will write are first copied into the backup file and written back from it when the
// flash fails; with /C a block that already equals the image is left untouched.
#ifndef MORVI_DRIVER_FLASH_SEQUENCE_H
#define MORVI_DRIVER_FLASH_SEQUENCE_H

#include "driver/run_state.h"

// run.image is open and checked, run.plan says what to do, and with /B run.output is created;
// the run closes the image. Returns the exit status.
int run_flash_sequence(RunState &run);

#endif
