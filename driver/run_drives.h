// The drives a run's files are on. DOS serves the one floppy drive of a machine under A: and B:
// and asks for the other disk when the other letter is used; once the keyboard is disabled no
// key can answer, so a run that needs both letters of one drive is refused before it starts.
#ifndef MORVI_DRIVER_RUN_DRIVES_H
#define MORVI_DRIVER_RUN_DRIVES_H

#include <stdint.h>

// The image, the /B or /R file, a job and a log.
const uint8_t MOST_RUN_FILES = 4;

struct RunFiles {
    const char *names[MOST_RUN_FILES];
    uint8_t count;
};

// A null name (a file the form does not use) is left out.
void run_files_add(RunFiles *files, const char *name);

// False, after its line, when two of the files are on two letters of one physical drive.
[[nodiscard]] bool run_files_on_separate_drives(const RunFiles &files);

// What a record may take of its disk, whatever the cluster size.
const uint32_t RECORD_ROOM_BYTES = 65536;

// False, after its line, when a disk the run writes to has less free room than the run writes
// there: copy_bytes for the backup or /R file (copy_name, or null), RECORD_ROOM_BYTES for the
// record (log_name, or null), both on one disk when they share it. The backup is named when
// its disk is short, the log only when it is short alone. A disk the platform cannot measure is
// not refused.
[[nodiscard]] bool run_room_enough(const char *copy_name, uint32_t copy_bytes,
                                   const char *log_name);

#endif
