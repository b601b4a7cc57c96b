// How a step of a run ended, and how the run ends: the exit status.
#ifndef MORVI_DRIVER_OUTCOME_H
#define MORVI_DRIVER_OUTCOME_H

// DONE: the step did what it was asked (a block verified, an image was written, a block went
// into the file).
enum Outcome {
    DONE,
    BLOCK_FAILED,    // a block never verified
    EC_SILENT,       // the EC stopped answering
    READ_ERROR,      // the image could not be read; from a restore, the backup (whose failure
                     // is told as the restore's own line, not as a read error of the image)
    TOO_MANY_BLOCKS, // the image still held a block 256
    OVERWRITTEN,     // at the end a block did not hold its image: a later one wrapped onto it
    NOT_ERASED,      // at the end a blank block did not read blank: its erase did not take
    NOT_SAME_TWICE,  // a block never gave two equal reads in a row
    WRITE_ERROR,     // the file the run writes could not take a block
    IMAGE_CHANGED,   // a block of the image read otherwise than when it was checked
};

enum ExitStatus {
    EXIT_DONE = 0,           // the run did what it was asked; every block it wrote verified
    EXIT_USAGE = 1,          // wrong number of arguments, or a switch that is not valid
    EXIT_NOTHING_SENT = 2,   // a check failed before the EC was sent anything (or erased)
    EXIT_FLASH_FAILED = 3,   // failed after the EC was sent its first request
    EXIT_VERIFY_DIFFERS = 4, // a verify-only run found a block that differs
    EXIT_RESTORED = 5,       // a flash failed; every block it changed was written back and verified
    EXIT_NOT_THE_JOBS_EC = 6, // the EC's identity is not the job's; told to leave, nothing erased
};

#endif
