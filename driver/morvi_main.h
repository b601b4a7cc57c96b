// The tool's entry point, called by each backend's program start with the argument list
// (argument 0 names the program). Returns the exit status.
#ifndef MORVI_DRIVER_MORVI_MAIN_H
#define MORVI_DRIVER_MORVI_MAIN_H

enum ExitStatus {
    EXIT_DONE = 0,           // the run did what it was asked; every block it wrote verified
    EXIT_USAGE = 1,          // wrong number of arguments, or a switch that is not valid
    EXIT_NOTHING_SENT = 2,   // a check failed before the EC was sent anything
    EXIT_FLASH_FAILED = 3,   // failed after the EC was sent its first request
    EXIT_VERIFY_DIFFERS = 4, // a verify-only run found a block that differs
    EXIT_RESTORED = 5,       // a flash failed; every block it changed was written back and verified
};

int morvi_main(int argc, char **argv);

// Host runs call the entry point more than once per process; this puts all program-wide state
// back to zero, as a fresh DOS load finds it.
void reset_program_state(void);

#endif
