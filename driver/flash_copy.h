// Copies the EC's flash into the output file block by block, for a backup (/B) and a read (/R).
#ifndef MORVI_DRIVER_FLASH_COPY_H
#define MORVI_DRIVER_FLASH_COPY_H

#include "driver/outcome.h"
#include "driver/run_state.h"

#include <stdint.h>

// Blocks 0 to count - 1. Each is read until two reads in a row agree, at most
// MAX_BLOCK_ATTEMPTS reads in all, then written to the file and marked on the Read row. The
// buffers are all used. A failure leaves run.block at the block.
Outcome copy_flash_to_file(RunState &run, uint16_t count);

#endif
