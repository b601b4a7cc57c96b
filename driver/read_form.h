// /R: reads the EC's flash from address 0 into the new output file.
#ifndef MORVI_DRIVER_READ_FORM_H
#define MORVI_DRIVER_READ_FORM_H

#include "driver/run_state.h"

// run.output is created; run.plan.blocks_to_copy blocks, at most 256. Returns the exit status.
int run_read(RunState &run);

#endif
