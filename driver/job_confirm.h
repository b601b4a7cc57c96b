// The one at the screen agrees to the flash a job describes, after its checks and before anything
// is sent: a summary of what will be done, then a key (or, for the firmware's start with
// confirm = no, a countdown that any key stops).
#ifndef MORVI_DRIVER_JOB_CONFIRM_H
#define MORVI_DRIVER_JOB_CONFIRM_H

#include "driver/run_state.h"

// The summary of the flash and "Press Enter to flash, Esc to cancel."; true for Enter. Any other
// key prints "Cancelled.". Keys typed before the question are dropped first.
[[nodiscard]] bool job_confirmed(const RunState &run, const char *image_name, uint32_t image_size,
                                 const char *backup_name);

// The summary and a countdown of 10 s; true when it ran out, "Cancelled." when a key came first.
[[nodiscard]] bool job_countdown_passed(const RunState &run, const char *image_name,
                                        uint32_t image_size, const char *backup_name);

#endif
