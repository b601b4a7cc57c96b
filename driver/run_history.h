// What a job's log says of the runs before this one, read before the job's checks end: a run
// that did not end (a power cut, a reset, Ctrl-Alt-Del in the countdown) and a flash of this
// machine with this image, either of which makes this run ask before it flashes. A stick left
// in after a flash, or a reset after the result line, then never flashes a unit again unasked.
#ifndef MORVI_DRIVER_RUN_HISTORY_H
#define MORVI_DRIVER_RUN_HISTORY_H

#include "job/sha256.h"

#include <stdint.h>

// "YYYY-MM-DD HH:MM:SS", as the record's === line gives it.
const uint8_t RECORD_TIME_BYTES = 20;
// A DOS path, as the record's backup line names it.
const uint16_t RECORD_NAME_BYTES = 81;

struct RunHistory {
    // The last record has no result line: its run did not end.
    bool unfinished;
    char unfinished_at[RECORD_TIME_BYTES];
    // That record's backup line, when it has one.
    bool unfinished_backup;
    char backup_name[RECORD_NAME_BYTES];
    uint32_t backup_size;
    Sha256Digest backup_digest;
    // A record of this machine with this image and result 0; the latest one's time.
    bool flashed;
    char flashed_at[RECORD_TIME_BYTES];
};

// Reads the log's records. machine_text is what this run's record puts after "machine: ";
// image the image's SHA-256. A log that is missing or cannot be read has no history.
void read_run_history(const char *log_name, const char *machine_text, const Sha256Digest &image,
                      RunHistory *history);

#endif
