// How a step of a run ended, and the line that tells a failure.
#ifndef MORVI_DRIVER_OUTCOME_H
#define MORVI_DRIVER_OUTCOME_H

#include <stdint.h>

// DONE: the step did what it was asked (a block verified, an image was written, a block went
// into the file).
enum Outcome {
    DONE,
    BLOCK_FAILED,    // a block never verified
    EC_SILENT,       // the EC stopped answering
    READ_ERROR,      // the image could not be read
    TOO_MANY_BLOCKS, // the image still held a block 256
    OVERWRITTEN,     // at the end a block did not hold its image: a later one wrapped onto it
    NOT_ERASED,      // at the end a blank block did not read blank: its erase did not take
    NOT_SAME_TWICE,  // a block never gave two equal reads in a row
    WRITE_ERROR,     // the file the run writes could not take a block
};

// Below the progress rows, column 1 of row 14. block: the block that failed.
void print_failure(Outcome end, int16_t block);

#endif
