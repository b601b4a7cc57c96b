// A run that a job file describes (/J:FILE): the job read before any port is read, its names
// taken beside it, and its checks of the image and the machine made before anything is sent.
#ifndef MORVI_DRIVER_JOB_RUN_H
#define MORVI_DRIVER_JOB_RUN_H

#include "driver/run_state.h"

// Reads the job that the request names and makes the request the flash it describes: its image,
// its option, its backup, /C and its log (a log typed on the command line stays, where the job
// names none), each name beside the job. On failure prints the line that says why and gives the
// exit status in *status.
[[nodiscard]] bool job_taken(RunState &run, RunRequest *request, const char *log_switch,
                             int *status);

// The job's checks of the image read whole (its hash so far in run.record.image_hash) and of the
// machine, in their order; on failure prints the check's line and returns false. Then, for
// backup = auto, the name beside the job that the machine's serial number gives, in *backup_name.
[[nodiscard]] bool job_accepts_run(RunState &run, const char *image_name, uint32_t image_size,
                                   const char **backup_name);

#endif
