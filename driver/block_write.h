// Writing one block, as a flash and a restore both do it: erase, then, unless the block is blank,
// program, read back and compare, and erase and program again while the read-back differs.
#ifndef MORVI_DRIVER_BLOCK_WRITE_H
#define MORVI_DRIVER_BLOCK_WRITE_H

#include "driver/outcome.h"
#include "driver/run_state.h"

#include <stdint.h>

// The image buffers hold what the block must hold. The Erase and Program cells are marked once,
// the Verify cell after every attempt; *failed_attempts counts the failures, at most
// MAX_BLOCK_ATTEMPTS attempts in all. DONE, BLOCK_FAILED or EC_SILENT.
[[nodiscard]] Outcome write_block(const BlockBuffers &buffers, int16_t block,
                                  uint16_t *failed_attempts);

#endif
