// /V: reads every block the image would write and compares it with the image; writes nothing.
#ifndef MORVI_DRIVER_VERIFY_FORM_H
#define MORVI_DRIVER_VERIFY_FORM_H

#include "driver/run_state.h"

// run.image is open and checked; the run closes it. Returns the exit status.
int run_verify(RunState &run);

#endif
