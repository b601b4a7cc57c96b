// The blocks a flash changed, and writing them back from the backup when the flash failed:
// once the EC has left flash-update mode with a broken image it may never answer again, so the
// only rescue is in the same run.
#ifndef MORVI_DRIVER_RESTORE_H
#define MORVI_DRIVER_RESTORE_H

#include <stdint.h>

// Called before the block's first erase.
void note_block_changed(int16_t block);
bool block_changed(int16_t block);
bool any_block_changed(void);
// -1 when none was.
int16_t last_changed_block(void);

// Writes every changed block back from the completed output file (erase, program unless blank,
// read back, compare, as a flash does), block_index counting, then reads each of them once more
// (the final pass). True when every one verified and the final pass found each as written.
bool restore_changed_blocks(void);

void reset_restore_state(void);

#endif
