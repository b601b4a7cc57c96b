// /I: the flash identity byte and its maker.
#ifndef MORVI_DRIVER_IDENTIFY_FORM_H
#define MORVI_DRIVER_IDENTIFY_FORM_H

#include "driver/run_state.h"

// Returns the exit status.
int run_identify(RunState &run);

#endif
