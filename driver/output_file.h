// The one file a run writes: the backup of /B, the copy of the flash of /R. It must not exist
// yet, so the tool never overwrites a file; one that the run could not complete is deleted, so
// no partial copy is left that looks whole.
#ifndef MORVI_DRIVER_OUTPUT_FILE_H
#define MORVI_DRIVER_OUTPUT_FILE_H

#include "platform/platform.h"

// Creates the new file with room for the bytes the run will write into it; on failure prints
// the line that says why and returns false, and a file created without its room is deleted.
bool output_file_create(const char *name, uint32_t bytes);
const char *output_file_name(void);
// Appends both halves of a block; false on a write error or a short write.
bool output_file_write_block(Buffer half_a, Buffer half_b);
// The file holds all it should: closed, kept.
void output_file_complete(void);
// Closes and deletes the file while it is not complete; nothing otherwise.
void output_file_abandon(void);

void reset_output_file_state(void);

#endif
