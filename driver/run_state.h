// The state of one run, in one place: what the run was asked to do, the block it works on and its
// attempts, the four buffers, the blocks it erased and the files it works through. Handed to
// whatever works on the run; zero when the program starts (the DOS start-up clears its BSS) and
// put back to zero as one object between host runs.
#ifndef MORVI_DRIVER_RUN_STATE_H
#define MORVI_DRIVER_RUN_STATE_H

#include "driver/blocks.h"
#include "driver/image_sums.h"
#include "driver/machine.h"
#include "driver/run_history.h"
#include "job/job_file.h"
#include "job/sha256.h"
#include "platform/platform.h"

#include <stdint.h>

// The image a flash or a verify works through, from the moment its EC session begins.
struct ImageFile {
    Stream stream;    // owned by the run; closed at the session's teardown
    const char *name; // as typed, for messages
    uint32_t size;    // as the file system gave it
    bool read_whole;  // the read before anything is sent found no error: the record names it
    ImageSums sums;   // of the first read, for every later one to be held against
};

// The one file a run writes: the backup of /B, the copy of the flash of /R.
struct OutputFile {
    Stream stream;
    // A backup taken before: opened before the first session, for a restore to read it where
    // files cannot be reached while the keyboard is disabled.
    Stream earlier;
    const char *name;
    bool waiting; // complete, and waiting to be finished once files can be reached again
    bool kept;    // complete and on the disk
};

// What became of a block, for the record of the run; one per block, the last one counts.
enum BlockRecord {
    RECORD_NONE, // the run did nothing with it
    RECORD_WRITTEN,
    RECORD_BLANK,     // erased, nothing to program
    RECORD_UNTOUCHED, // /C: it equalled the image
    RECORD_EQUAL,     // /V
    RECORD_DIFFERS,   // /V
    RECORD_READ,      // into the backup or the /R file
    RECORD_FAILED,
    RECORD_RESTORED, // written back from the backup
};

// The record of the run (/L:FILE), gathered while it goes and written at its end.
struct RunRecord {
    Stream log; // null: the run keeps no record
    const char *log_name;
    int argc;
    char **argv;
    DateTime started;
    uint32_t started_seconds; // of the day, on the real-time clock
    bool head_written;        // the head is on the disk: the rest is the tail
    bool log_made;            // the log did not exist before this run
    bool copy_written;        // the backup's line is in the head
    Sha256 image_hash;
    Sha256Digest image_digest; // image_hash finished, once image_digest_done
    bool image_digest_done;
    Sha256 copy_hash;         // the backup's or the /R file's
    Sha256Digest copy_digest; // copy_hash finished, once copy_digest_done
    bool copy_digest_done;
    uint16_t copied_blocks;       // hashed into copy_hash
    uint8_t blocks[MAX_BLOCKS];   // BlockRecord
    uint8_t attempts[MAX_BLOCKS]; // of a block written
};

// What the run does, as the command line asked it or as a job describes it: a job's run is a
// flash of the job's image with the job's option, backup, /C and log.
struct RunRequest {
    bool job;               // a job's: its checks come before anything is sent
    bool flash;             // flash the image (else verify it; reading and /I have no image)
    bool verify;            // /V
    bool identify;          // /I
    bool read;              // /R
    const char *image_name; // the flash's or verify's
    int16_t option;         // the interface option, 0 to 2
    const char *backup_name;
    bool changed_only;
    const char *read_name;
    uint32_t read_size;
    const char *log_name;
    const char *job_name;
};

// What the run was asked to do, beyond its form.
struct RunPlan {
    bool backup;       // /B: the output file takes the backup
    bool changed_only; // /C
    // The backup is read in the flash's own EC session (where files can be reached while the
    // keyboard is disabled); else in a session of its own before it.
    bool backup_in_flash_session;
    uint16_t blocks_to_copy; // a backup's or a read's blocks
    // The backup is one a run that did not end took: none is read now (the flash may hold a mix
    // of old and new blocks), and a restore writes that one back.
    bool backup_taken_before;
    bool check_flash_id; // a job names the flash identity byte the EC must give
    uint8_t flash_id;
};

// A DOS path: drive, folder of up to 64 and an 8.3 name.
const uint16_t JOB_NAME_MOST = 128;

// /J: the job's text and the names made from it; the job points into the text for the whole run.
struct JobFiles {
    char text[JOB_TEXT_MOST]; // the first bytes of the job; the job points into them
    uint32_t length;          // of the whole file
    bool taken;               // the run is the job's: read, valid, its names made
    Job job;
    char image[JOB_NAME_MOST];
    char backup[JOB_NAME_MOST];
    char log[JOB_NAME_MOST];
    const char *job_name; // as typed
    RunHistory history;   // what the log says of the runs before
    // Over the network: the machine's own note, in place of a log to read.
    char note_at[RECORD_TIME_BYTES]; // the time the note names, for the summary's lines
    bool nothing_to_do;              // the note says this image is on the machine already
    MachineNote note;                // this run's, once begun
    bool note_begun;
    // The backup to mark the unit with, whose serial number names no unit; null otherwise.
    const char *unit_backup_name;
};

struct RunState {
    RunPlan plan;
    int16_t block;         // the block the run works on, or the one it stopped at
    uint16_t blocks_taken; // the blocks the image loop took by the stop rule
    BlockBuffers buffers;
    ChangedBlocks changed; // the blocks the run erased
    ImageFile image;
    OutputFile output;
    RunMachine machine; // read only by the forms that name it
    RunRecord record;
    // MORVI.EFI started by the firmware: its job is confirmed unless it says not to.
    bool started_by_firmware;
    JobFiles job_files;
};

#endif
