// The one at the screen agrees to the flash a job describes, after its checks and before anything
// is sent: a summary of what will be done, then a key (or, for the firmware's start with
// confirm = no, a countdown that any key stops).
#ifndef MORVI_DRIVER_JOB_CONFIRM_H
#define MORVI_DRIVER_JOB_CONFIRM_H

#include "driver/machine.h"

#include <stdint.h>

// What the one at the screen is shown before a job's flash.
struct JobSummary {
    const char *image_name;
    uint32_t image_size;
    const char *backup_name;      // null: no backup
    bool backup_taken_before;     // by the run that did not end
    const char *no_serial_backup; // the unit names no serial: the backup to mark it with
    const char *did_not_end_at;   // the run before did not end, at this time; or null
    const char *flashed_at;       // this machine was flashed with this image then; or null
};

// The summary of the flash and "Press Y to flash, Esc to cancel."; true for Y (either case),
// "Cancelled." for Esc or N; every other key is ignored, so that the Enter that picked the stick
// in a boot menu, or a key held down, answers nothing. Keys typed before the question are
// dropped first.
[[nodiscard]] bool job_confirmed(const JobSummary &summary, const RunMachine &machine,
                                 bool changed_only);

// The summary and a countdown of 10 s; true when it ran out, "Cancelled." when a key came first.
[[nodiscard]] bool job_countdown_passed(const JobSummary &summary, const RunMachine &machine,
                                        bool changed_only);

#endif
