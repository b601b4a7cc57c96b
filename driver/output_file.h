// The one file a run writes: the backup of /B, the copy of the flash of /R. It must not exist
// yet, so the tool never overwrites a file; one that the run could not complete is deleted, so
// no partial copy is left that looks whole.
#ifndef MORVI_DRIVER_OUTPUT_FILE_H
#define MORVI_DRIVER_OUTPUT_FILE_H

#include "driver/run_state.h"
#include "platform/platform.h"

// Creates the new file with room for the bytes the run will write into it; on failure prints
// the line that says why and returns false, and a file created without its room is deleted.
bool output_file_create(OutputFile &output, const char *name, uint32_t bytes);
// Appends both halves of a block; false on a write error or a short write.
bool output_file_write_block(const OutputFile &output, Buffer half_a, Buffer half_b);
// Every byte is in. Where files can be reached while the keyboard is disabled the file is
// finished at once; elsewhere it waits for output_file_finish. False when finishing failed: the
// file is then deleted.
[[nodiscard]] bool output_file_complete(OutputFile &output);
// Finishes the file that waits (written out, flushed, closed); false when that failed, and the
// file is deleted.
[[nodiscard]] bool output_file_finish(OutputFile &output);
// Closes and deletes the file while it is not complete; nothing otherwise, also while it waits.
void output_file_abandon(OutputFile &output);
// The backup is one an earlier run left whole on the disk: nothing is written, it is kept, and
// it is opened now for a restore; false when it cannot be opened.
[[nodiscard]] bool output_file_name_earlier(OutputFile &output, const char *name);

#endif
