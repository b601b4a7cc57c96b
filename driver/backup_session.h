// The backup of /B: every block the image will write, read before the first erase. Where files
// cannot be reached while the keyboard is disabled (MORVI.EFI), it takes an EC session of its
// own, and the file is on the disk before the flash's session erases anything.
#ifndef MORVI_DRIVER_BACKUP_SESSION_H
#define MORVI_DRIVER_BACKUP_SESSION_H

#include "driver/outcome.h"
#include "driver/run_state.h"

// Blocks 0 to run.plan.blocks_to_copy - 1 into the output file, which is then complete (see
// output_file.h).
Outcome back_up_blocks(RunState &run);
// The backup's own session: the rows drawn, the blocks read, the EC told to leave and the
// keyboard enabled; then the file is finished. Returns the exit status, EXIT_DONE when the
// flash may follow; a file that could not be finished gets its line and exit 2, as nothing was
// erased.
int run_backup_session(RunState &run, void (*draw_rows)(void));

#endif
