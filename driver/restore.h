// Writing the blocks a failed flash changed back from its backup: once the EC has left
// flash-update mode with a broken image it may never answer again, so the only rescue is in the
// same run.
#ifndef MORVI_DRIVER_RESTORE_H
#define MORVI_DRIVER_RESTORE_H

#include "driver/run_state.h"

// Writes every changed block back from the completed output file (erase, program unless blank,
// read back, compare, as a flash does), then reads them once more (final_pass.h). True when
// every one verified and held. run.block is left as the flash left it.
bool restore_changed_blocks(RunState &run);

#endif
