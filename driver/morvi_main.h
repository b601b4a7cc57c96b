// The tool's entry point, called by each backend's program start with the argument list
// (argument 0 names the program). Returns the exit status.
#ifndef MORVI_DRIVER_MORVI_MAIN_H
#define MORVI_DRIVER_MORVI_MAIN_H

#include "driver/outcome.h"

int morvi_main(int argc, char **argv);

// MORVI.EFI started by the firmware with no command line: the job that job_name names (MORVI.JOB
// at the root of the volume the program was loaded from) is run as /J would run it, confirmed by
// a key unless it says confirm = no. Returns the exit status only where nothing was sent;
// otherwise ends in power_off_wait.
int morvi_boot_main(const char *job_name);

// Host runs call the entry point more than once per process; this puts all program-wide state
// back to zero, as a fresh DOS load finds it.
void reset_program_state(void);

#endif
