// The line that tells how a step of the run failed.
#ifndef MORVI_DRIVER_FAILURE_LINES_H
#define MORVI_DRIVER_FAILURE_LINES_H

#include "driver/outcome.h"
#include "driver/run_state.h"

// Below the progress rows, column 1 of row 14; a block is named by run.block, a file by the run's
// image or output file.
void print_failure(const RunState &run, Outcome end);

#endif
