#include "driver/run_drives.h"

#include "driver/messages.h"
#include "driver/run_lines.h"
#include "platform/platform.h"

namespace {

const char DRIVE_MARK = ':';

char upper_case_letter(char c) {
    if (c >= 'a' && c <= 'z') {
        return static_cast<char>(c - 'a' + 'A');
    }
    return c >= 'A' && c <= 'Z' ? c : DEFAULT_DRIVE;
}

// "B:OLD.BIN" and "b:\OLD.BIN" are on B:; a name without a letter is on the default drive.
char drive_of(const char *name) {
    // The empty test comes first, so name[1] is read only where a first character exists.
    if (name[0] == '\0' || name[1] != DRIVE_MARK) {
        return DEFAULT_DRIVE;
    }
    return upper_case_letter(name[0]);
}

// Two files under the same letter never clash. NO_OTHER_LETTER is ruled out first, or two
// unrelated drives that both carry it would compare equal.
bool one_drive(const DriveLetter &first, const DriveLetter &second) {
    return first.letter != second.letter && first.served_as != NO_OTHER_LETTER &&
           first.served_as == second.served_as;
}

// The letters in alphabetical order, whichever file came first.
void print_one_drive(char first, char second) {
    run_line(DRIVES_ARE_ONE_DRIVE, first < second ? first : second,
             first < second ? second : first);
}

} // namespace

void run_files_add(RunFiles *files, const char *name) {
    if (name != nullptr && files->count < MOST_RUN_FILES) {
        files->names[files->count++] = name;
    }
}

bool run_files_on_separate_drives(const RunFiles &files) {
    DriveLetter drives[MOST_RUN_FILES];
    for (uint8_t i = 0; i < files.count; ++i) {
        drives[i] = drive_letter(drive_of(files.names[i]));
    }
    for (uint8_t i = 0; i < files.count; ++i) {
        // Starting after i compares each pair once: four files make six pairs.
        for (uint8_t j = static_cast<uint8_t>(i + 1); j < files.count; ++j) {
            if (one_drive(drives[i], drives[j])) {
                print_one_drive(drives[i].letter, drives[j].letter);
                return false;
            }
        }
    }
    return true;
}

namespace {

bool short_of_room(const DiskSpace &space, uint64_t wanted) {
    return space.free_bytes < wanted;
}

} // namespace

bool run_room_enough(const char *copy_name, uint32_t copy_bytes, const char *log_name) {
    DiskSpace copy_disk = {};
    DiskSpace log_disk = {};
    const bool copy_known = copy_name != nullptr && disk_space(copy_name, &copy_disk);
    const bool log_known = log_name != nullptr && disk_space(log_name, &log_disk);
    const bool one_disk = copy_known && log_known && copy_disk.disk == log_disk.disk;
    if (copy_known &&
        short_of_room(copy_disk, uint64_t(copy_bytes) + (one_disk ? RECORD_ROOM_BYTES : 0))) {
        run_line(NOT_ENOUGH_ROOM, copy_name);
        return false;
    }
    if (log_known && !one_disk && short_of_room(log_disk, RECORD_ROOM_BYTES)) {
        run_line(NOT_ENOUGH_ROOM, log_name);
        return false;
    }
    return true;
}
