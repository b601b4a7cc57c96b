// The record of a run (/L:FILE): the one file the tool appends to, opened before the checks
// and written once at the end of the run, after the keyboard works again. What goes into it is
// gathered while the run goes: the image's and the copy's SHA-256 in the passes the run makes
// anyway, each block's outcome, the time it took.
#ifndef MORVI_DRIVER_RUN_RECORD_H
#define MORVI_DRIVER_RUN_RECORD_H

#include "driver/outcome.h"
#include "driver/run_drives.h"
#include "driver/run_state.h"
#include "platform/platform.h"

#include <stdint.h>

// Opens (or creates) the log and notes the run's start; on failure prints the log's line and
// returns false. Refused first, leaving every file as it was: a log that is one of the others
// (the run's image, job, backup or copy) and an existing log that does not begin with a record.
// argv as the program got it: the record names argv[1] on.
[[nodiscard]] bool record_open(RunRecord &record, const char *log_name, const RunFiles &others,
                               int argc, char **argv);
// True unless the log is one of the others, which gets the log's line: a log opened before the
// job named its files is checked again once it has.
[[nodiscard]] bool record_apart_from(const char *log_name, const RunFiles &others);
// Closes the log with nothing written: the run ends before its record begins.
void record_drop(RunRecord &record);
// True while the run keeps a record, so that it hashes what it reads anyway.
bool record_kept(const RunRecord &record);

// The sink for the whole-image read: hashes each piece into run.record.
void record_hash_image_piece(void *record, const uint8_t *bytes, uint16_t count);
// The image's SHA-256 once it was read whole; its hash is finished at the first call, which the
// job's check and the record share.
void record_image_digest(RunRecord &record, Sha256Digest *digest);
// Before the first block of a backup or a read: its hash starts over.
void record_copy_begins(RunRecord &record);
// The copy's hash, finished now, is the digest given; the record's copy line names it.
bool record_copy_matches(RunRecord &record, const Sha256Digest &digest);
// Both halves of a block as two reads agreed on them, in the order they go into the file.
void record_copy_block(RunRecord &record, Buffer half_a, Buffer half_b);

// The block's outcome; a later one replaces it. attempts counts for RECORD_WRITTEN only.
void record_block(RunRecord &record, int16_t block, BlockRecord outcome, uint16_t attempts);
// The block the run stopped at failed, for the outcomes that name a block.
void record_failure(RunState &run, Outcome end);

// Before the run's first EC session: the record's head (the === line, command, machine, image)
// appended and flushed, which proves the log can be written. False, after the log's line, when
// it cannot: the run then ends with nothing sent, and keeps no record.
[[nodiscard]] bool record_head(RunState &run);
// Once the backup is on the disk, before the first erase: its line appended and flushed. False
// when that failed (the caller prints the log's write error); the run keeps no record then.
[[nodiscard]] bool record_backup(RunState &run);
// The record's tail (its whole, for a run refused before its first session) with the run's exit
// status and its outcome line, and the log closed. True without a log; false when the record
// could not be written, whose line the caller prints after the run's own last line.
[[nodiscard]] bool record_close(RunState &run, int status);

#endif
