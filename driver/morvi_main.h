// The tool's entry point, called by each backend's program start with the argument list
// (argument 0 names the program). Returns the exit status.
#ifndef MORVI_DRIVER_MORVI_MAIN_H
#define MORVI_DRIVER_MORVI_MAIN_H

#include "driver/outcome.h"

int morvi_main(int argc, char **argv);

// Host runs call the entry point more than once per process; this puts all program-wide state
// back to zero, as a fresh DOS load finds it.
void reset_program_state(void);

#endif
