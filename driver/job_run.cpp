#include "driver/job_run.h"

#include "driver/image_file.h"
#include "driver/job_confirm.h"
#include "driver/machine.h"
#include "driver/messages.h"
#include "driver/network_run.h"
#include "driver/outcome.h"
#include "driver/run_history.h"
#include "driver/run_lines.h"
#include "driver/run_record.h"
#include "platform/platform.h"

namespace {

// The one read of the job: its first JOB_TEXT_MOST bytes go into the text, and the rest is
// only counted, so that a longer job is told apart from one that cannot be read.
void keep_job_piece(void *context, const uint8_t *bytes, uint16_t count) {
    JobFiles &files = *static_cast<JobFiles *>(context);
    for (uint16_t i = 0; i < count; ++i) {
        if (files.length < JOB_TEXT_MOST) {
            files.text[files.length] = static_cast<char>(bytes[i]);
        }
        ++files.length;
    }
}

bool job_text_read(const char *name, JobFiles &files) {
    Stream stream = file_open_read(name);
    if (stream == nullptr) {
        return false;
    }
    bool read = file_is_disk_file(stream) &&
                file_read_through(stream, keep_job_piece, &files) == READ_THROUGH_OK;
    file_close(stream);
    return read;
}

NameStyle name_style(void) {
    return file_names_may_begin_with_slash() ? NAMES_HOST : NAMES_DOS;
}

// A name given in the job, beside the job; null when the job gives none. A name too long for
// the path is the job's line in effect, but only the tool's bound makes it so.
bool name_beside_job(const char *job_name, JobText name, char *full, const char **into) {
    if (name.text == nullptr) {
        *into = nullptr;
        return true;
    }
    *into = full;
    return job_relative_name(job_name, name_style(), name, full, JOB_NAME_MOST);
}

// A folder of a candidate's name is taken too: the backup could not be created there.
bool name_taken(const char *name, void *) {
    return file_name_taken(name);
}

// backup = auto: the serial number's name beside the job (or the UUID's, for a serial that
// names no unit), the first extension not taken.
bool auto_backup_named(RunState &run, const char **backup_name) {
    char source[BACKUP_SOURCE_MOST + 1];
    machine_backup_source(run.machine, source);
    JobFiles &files = run.job_files;
    if (job_auto_backup_name(files.job_name, name_style(), source, name_taken, nullptr,
                             files.backup, JOB_NAME_MOST) != AUTO_BACKUP_OK) {
        char stem[BACKUP_STEM_MOST + 1];
        job_backup_stem(source, stem);
        run_line(NO_FREE_BACKUP_NAME, stem);
        return false;
    }
    *backup_name = files.backup;
    return true;
}

void hash_backup_piece(void *context, const uint8_t *bytes, uint16_t count) {
    sha256_update(static_cast<Sha256 *>(context), bytes, count);
}

// The backup the run that did not end took, when it is still there whole: it holds the flash as
// it was before that run, which the flash may no longer. Its hash becomes this run's backup's.
bool earlier_backup_whole(RunState &run, const RunHistory &history, uint32_t blocks) {
    if (!history.unfinished_backup || history.backup_size < blocks * BLOCK_SIZE) {
        return false;
    }
    Stream backup = file_open_read(history.backup_name);
    if (backup == nullptr) {
        return false;
    }
    RunRecord &record = run.record;
    sha256_init(&record.copy_hash);
    bool read = file_is_disk_file(backup) && file_size(backup) == history.backup_size &&
                file_read_through(backup, hash_backup_piece, &record.copy_hash) == READ_THROUGH_OK;
    file_close(backup);
    if (!read || !record_copy_matches(record, history.backup_digest)) {
        return false;
    }
    record.copied_blocks = static_cast<uint16_t>(history.backup_size / BLOCK_SIZE);
    return true;
}

} // namespace

bool job_taken(RunState &run, RunRequest *request, const char *log_switch, int *status) {
    JobFiles &files = run.job_files;
    const char *job_name = request->job_name;
    *status = EXIT_NOTHING_SENT;
    files.job_name = job_name;
    files.length = 0;
    if (!job_text_read(job_name, files)) {
        if (!transfer_failure_told(job_name)) {
            run_line(JOB_CANNOT_BE_READ, job_name);
        }
        return false;
    }
    Job &job = files.job;
    uint16_t bad_line = 0;
    switch (read_job(files.text, files.length, &job, &bad_line)) {
    case JOB_READ_OK:
        break;
    case JOB_READ_TOO_LONG:
        run_line(JOB_TOO_LARGE, job_name);
        return false;
    case JOB_READ_UNICODE:
        run_line(JOB_SAVED_AS_UNICODE, job_name);
        *status = EXIT_USAGE;
        return false;
    case JOB_READ_LINE_NOT_VALID:
        run_line(JOB_LINE_NOT_VALID, job_name, static_cast<unsigned long>(bad_line));
        *status = EXIT_USAGE;
        return false;
    }
    const char *image = nullptr;
    const char *backup = nullptr;
    const char *log = nullptr;
    if (!name_beside_job(job_name, job.image, files.image, &image) ||
        !name_beside_job(job_name, job.backup, files.backup, &backup) ||
        !name_beside_job(job_name, job.log, files.log, &log)) {
        run_line(JOB_CANNOT_BE_READ, job_name);
        return false;
    }
    // Known from here on, also when the job is refused: a log typed beside it is held against
    // them before the refusal is recorded.
    request->image_name = image;
    request->backup_name = backup;
    // One log per run: the job's, or the one typed, not both.
    if (job.log.text != nullptr && request->log_name != nullptr) {
        run_line(SWITCH_NOT_VALID, log_switch);
        *status = EXIT_USAGE;
        return false;
    }
    request->flash = true;
    request->option = job.interface_option;
    request->changed_only = job.changed_only;
    if (log != nullptr) {
        request->log_name = log;
    }
    if (network_mode() && !network_job_taken(run, request, status)) {
        return false;
    }
    files.taken = true;
    // The image's hash is the job's first check, with a record or without.
    sha256_init(&run.record.image_hash);
    run.plan.check_flash_id = job.has_flash_id;
    run.plan.flash_id = job.flash_id;
    return true;
}

bool job_accepts_run(RunState &run, const char *image_name, uint32_t image_size,
                     const char **backup_name) {
    const Job &job = run.job_files.job;
    Sha256Digest digest = {};
    record_image_digest(run.record, &digest);
    if (!sha256_equal(&digest, &job.sha256)) {
        run_line(IMAGE_NOT_JOBS_SHA256, image_name);
        return false;
    }
    if (job.flash_size != 0 && image_size > job.flash_size) {
        run_line(IMAGE_LARGER_THAN_JOBS_FLASH, image_name);
        return false;
    }
    // Started by the firmware, a job is confirmed unless it says not to: nothing else on the
    // stick says what is about to happen.
    bool asks = job.confirm == JOB_CHOICE_YES ||
                (job.confirm == JOB_CHOICE_UNSET && run.started_by_firmware);
    RunMachine &machine = run.machine;
    machine_read_once(machine);
    if (job_names_a_machine(&job)) {
        if (!machine.known) {
            run_line(MACHINE_NAMES_NO_MODEL);
            return false;
        }
        if (!job_accepts_machine(&job, machine.system.manufacturer, machine.system.product)) {
            run_line(MACHINE_NOT_THE_JOBS, machine.system.manufacturer, machine.system.product);
            return false;
        }
    }
    JobSummary summary = {image_name, image_size, nullptr, false, nullptr, nullptr, nullptr};
    // A run that did not end, or one that flashed this machine with this image, is asked about
    // whatever the job says.
    RunHistory &history = run.job_files.history;
    if (network_mode()) {
        if (!machine_note_allows_run(run, digest, &summary, &asks)) {
            return false;
        }
    } else if (record_kept(run.record)) {
        char machine_text[MACHINE_TEXT_BYTES];
        machine_record_text(machine, machine_text);
        read_run_history(run.record.log_name, machine_text, digest, &history);
        if (history.unfinished) {
            summary.did_not_end_at = history.unfinished_at;
        }
        if (history.flashed) {
            summary.flashed_at = history.flashed_at;
        }
        asks = asks || history.unfinished || history.flashed;
    }
    const bool backs_up = job.backup_auto || *backup_name != nullptr;
    if (history.unfinished && backs_up &&
        earlier_backup_whole(run, history, image_blocks(image_size))) {
        *backup_name = history.backup_name;
        run.plan.backup_taken_before = true;
        summary.backup_taken_before = true;
    } else if (job.backup_auto && !network_mode() && !auto_backup_named(run, backup_name)) {
        return false;
    }
    summary.backup_name = *backup_name;
    if (*backup_name != nullptr && machine.known && serial_names_no_unit(machine.system.serial)) {
        summary.no_serial_backup = *backup_name;
        run.job_files.unit_backup_name = *backup_name;
    }
    if (asks) {
        return job_confirmed(summary, machine, job.changed_only);
    }
    if (run.started_by_firmware) {
        return job_countdown_passed(summary, machine, job.changed_only);
    }
    return true;
}
