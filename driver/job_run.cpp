#include "driver/job_run.h"

#include "driver/job_confirm.h"
#include "driver/machine.h"
#include "driver/messages.h"
#include "driver/outcome.h"
#include "driver/run_record.h"
#include "platform/platform.h"

namespace {

// The one read of the job: its pieces go into the text, and a file that grew past its size
// since it was asked is still cut at the bound.
void keep_job_piece(void *context, const uint8_t *bytes, uint16_t count) {
    JobFiles &files = *static_cast<JobFiles *>(context);
    for (uint16_t i = 0; i < count; ++i) {
        if (files.length == JOB_TEXT_MOST) {
            files.too_long = true;
            return;
        }
        files.text[files.length++] = static_cast<char>(bytes[i]);
    }
}

bool job_text_read(const char *name, JobFiles &files) {
    Stream stream = file_open_read(name);
    if (stream == nullptr) {
        return false;
    }
    bool read = file_is_disk_file(stream) && file_size(stream) <= JOB_TEXT_MOST &&
                file_read_through(stream, keep_job_piece, &files) == READ_THROUGH_OK &&
                !files.too_long;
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

const char *const OPTION_TEXTS[] = {"0", "1", "2"};

bool file_exists(const char *name, void *) {
    Stream stream = file_open_read(name);
    if (stream == nullptr) {
        return false;
    }
    file_close(stream);
    return true;
}

// backup = auto: the serial number's name beside the job, the first extension not taken.
bool auto_backup_named(RunState &run, const char **backup_name) {
    const char *serial = run.machine.known ? run.machine.system.serial : "";
    JobFiles &files = run.job_files;
    if (job_auto_backup_name(files.job_name, name_style(), serial, file_exists, nullptr,
                             files.backup, JOB_NAME_MOST) != AUTO_BACKUP_OK) {
        char stem[BACKUP_STEM_MOST + 1];
        job_backup_stem(serial, stem);
        stdout_print(NO_FREE_BACKUP_NAME, stem);
        return false;
    }
    *backup_name = files.backup;
    return true;
}

} // namespace

bool job_taken(RunState &run, CommandLine *line, int *status) {
    JobFiles &files = run.job_files;
    const char *job_name = line->job_name;
    *status = EXIT_NOTHING_SENT;
    files.text = job_text_memory();
    files.job_name = job_name;
    files.length = 0;
    files.too_long = false;
    if (!job_text_read(job_name, files)) {
        stdout_print(JOB_CANNOT_BE_READ, job_name);
        return false;
    }
    Job &job = files.job;
    uint16_t bad_line = 0;
    if (read_job(files.text, files.length, &job, &bad_line) != JOB_READ_OK) {
        stdout_print(JOB_LINE_NOT_VALID, job_name, static_cast<unsigned long>(bad_line));
        *status = EXIT_USAGE;
        return false;
    }
    // One log per run: the job's, or the one typed, not both.
    if (job.log.text != nullptr && line->log_name != nullptr) {
        stdout_print(SWITCH_NOT_VALID, line->log_switch);
        *status = EXIT_USAGE;
        return false;
    }
    const char *image = nullptr;
    const char *backup = nullptr;
    const char *log = nullptr;
    if (!name_beside_job(job_name, job.image, files.image, &image) ||
        !name_beside_job(job_name, job.backup, files.backup, &backup) ||
        !name_beside_job(job_name, job.log, files.log, &log)) {
        stdout_print(JOB_CANNOT_BE_READ, job_name);
        return false;
    }
    line->form = FORM_FLASH;
    line->image_name = image;
    line->option_text = OPTION_TEXTS[job.interface_option];
    line->backup_name = backup;
    line->changed_only = job.changed_only;
    if (log != nullptr) {
        line->log_name = log;
    }
    run.job = &job;
    // The image's hash is the job's first check, with a record or without.
    sha256_init(&run.record.image_hash);
    run.plan.check_flash_id = job.has_flash_id;
    run.plan.flash_id = job.flash_id;
    return true;
}

bool job_accepts_run(RunState &run, const char *image_name, uint32_t image_size,
                     const char **backup_name) {
    const Job &job = *run.job;
    Sha256Digest digest = {};
    record_image_digest(run.record, &digest);
    if (!sha256_equal(&digest, &job.sha256)) {
        stdout_print(IMAGE_NOT_JOBS_SHA256, image_name);
        return false;
    }
    if (job.flash_size != 0 && image_size > job.flash_size) {
        stdout_print(IMAGE_LARGER_THAN_JOBS_FLASH, image_name);
        return false;
    }
    // Started by the firmware, a job is confirmed unless it says not to: nothing else on the
    // stick says what is about to happen.
    bool asks = job.confirm == JOB_CHOICE_YES ||
                (job.confirm == JOB_CHOICE_UNSET && run.started_by_firmware);
    bool counts_down = run.started_by_firmware && !asks;
    RunMachine &machine = run.machine;
    if (job_names_a_machine(&job) || job.backup_auto || asks || counts_down) {
        machine.known = read_machine_beside_job(&machine.system);
    }
    if (job_names_a_machine(&job)) {
        if (!machine.known) {
            stdout_print(MACHINE_NAMES_NO_MODEL);
            return false;
        }
        if (!job_accepts_machine(&job, machine.system.manufacturer, machine.system.product)) {
            stdout_print(MACHINE_NOT_THE_JOBS, machine.system.manufacturer, machine.system.product);
            return false;
        }
    }
    if (job.backup_auto && !auto_backup_named(run, backup_name)) {
        return false;
    }
    if (asks) {
        return job_confirmed(run, image_name, image_size, *backup_name);
    }
    if (counts_down) {
        return job_countdown_passed(run, image_name, image_size, *backup_name);
    }
    return true;
}
