// Entry point: command line, port pair, start-up probes, the image file check and the file the
// run writes. Every check here only reads ports; a failure ends the run before any hardware
// state has changed.
#include "driver/morvi_main.h"

#include "controller/handshake.h"
#include "controller/kbc.h"
#include "driver/command_line.h"
#include "driver/flash_sequence.h"
#include "driver/identify_form.h"
#include "driver/image_file.h"
#include "driver/job_run.h"
#include "driver/machine.h"
#include "driver/messages.h"
#include "driver/network_run.h"
#include "driver/option_text.h"
#include "driver/output_file.h"
#include "driver/read_form.h"
#include "driver/run_drives.h"
#include "driver/run_lines.h"
#include "driver/run_record.h"
#include "driver/run_state.h"
#include "driver/verify_form.h"
#include "platform/platform.h"

namespace {

// The run's state: the only instance, handed to every form.
RunState run_state;

// A status port that reads this has nothing behind it.
const uint8_t PORT_NOT_ANSWERING = 0xFF;

// The stop rule writes (size + 32768) / 65536 blocks; from this size on that is more than 256.
const uint32_t IMAGE_SIZE_LIMIT = MAX_BLOCKS * BLOCK_SIZE + BLOCK_SIZE / 2;

struct InterfaceChoice {
    PortPair ports;
    const char *line;
};

const InterfaceChoice INTERFACE_CHOICES[] = {
    {{0x62, 0x66}, "Use port: 0x62/0x66\n"},
    {{0x68, 0x6C}, "Use port: 0x68/0x6c\n"},
    {{0x299, 0x29A}, "Use port: 0x299/0x29a\n"},
};

// The usage text or the switch's line, where the usage would start.
bool command_line_taken(int argc, char **argv, CommandLine *line) {
    const char *culprit = nullptr;
    SwitchRule rule = file_names_may_begin_with_slash() ? SWITCH_BY_FORM : SWITCH_BY_SLASH;
    switch (read_command_line(argc, argv, rule, line, &culprit)) {
    case COMMAND_LINE_OK:
        return true;
    case COMMAND_LINE_USAGE:
        stdout_print(USAGE);
        break;
    case COMMAND_LINE_BAD_SWITCH:
        stdout_print(SWITCH_NOT_VALID, culprit);
        break;
    case COMMAND_LINE_READ_NEEDS_SIZE:
        stdout_print(READ_NEEDS_SIZE);
        break;
    case COMMAND_LINE_BAD_SIZE:
        stdout_print(SIZE_NOT_VALID, culprit);
        break;
    }
    return false;
}

bool ec_ports_answer(const PortPair &ports) {
    port_read_byte(ports.data_port); // drops a byte the EC may have left waiting
    if (port_read_byte(ports.command_port) == PORT_NOT_ANSWERING) {
        run_line(PORT_DOES_NOT_OPEN, static_cast<unsigned int>(ports.command_port),
                 static_cast<unsigned int>(ports.data_port));
        return false;
    }
    return true;
}

bool kbc_answers(void) {
    if (port_read_byte(KBC_COMMAND_PORT) == PORT_NOT_ANSWERING) {
        run_line(KBC_DOES_NOT_OPEN);
        return false;
    }
    return true;
}

// Every file the run will open or create but the log; a job joins them here.
RunFiles files_beside_log(const RunRequest &request) {
    RunFiles files = {};
    run_files_add(&files, request.image_name);
    run_files_add(&files, request.backup_name);
    run_files_add(&files, request.read_name);
    run_files_add(&files, request.job_name);
    return files;
}

RunFiles files_of(const RunRequest &request) {
    RunFiles files = files_beside_log(request);
    run_files_add(&files, request.log_name);
    return files;
}

// The run as the command line asks it; a job's is made by job_taken.
RunRequest request_of(const CommandLine &line) {
    RunRequest request = {};
    request.job = line.form == FORM_JOB;
    request.flash = line.form == FORM_FLASH;
    request.verify = line.form == FORM_VERIFY;
    request.identify = line.form == FORM_IDENTIFY;
    request.read = line.form == FORM_READ;
    request.image_name = line.image_name;
    request.option = line.option_text != nullptr ? interface_option_from_text(line.option_text) : 0;
    request.backup_name = line.backup_name;
    request.changed_only = line.changed_only;
    request.read_name = line.read_name;
    request.read_size = line.read_size;
    request.log_name = line.log_name;
    request.job_name = line.job_name;
    return request;
}

struct ImageReading {
    RunRecord *record;
    ImageSums *sums;
};

void hash_and_sum_piece(void *context, const uint8_t *bytes, uint16_t count) {
    ImageReading &reading = *static_cast<ImageReading *>(context);
    record_hash_image_piece(reading.record, bytes, count);
    image_sums_add(*reading.sums, bytes, count);
}

// Why the open image cannot be flashed, as the line to print with its name (a line without one
// ignores it); null when it can.
// A device is refused before anything else asks it for its size: CON as the image would wait for
// a key once the keyboard is disabled, and NUL or /dev/zero never ends.
const char *image_problem(RunState &run, Stream image, uint32_t &image_size) {
    RunRecord &record = run.record;
    if (!file_is_disk_file(image)) {
        return FILE_NOT_A_DISK_FILE;
    }
    image_size = file_size(image);
    if (image_size >= IMAGE_SIZE_LIMIT) {
        return FILE_TOO_LARGE;
    }
    // A bad sector found in the middle of a flash would leave a mix of old and new blocks.
    // The one read that sees every byte before anything is sent: a record's hash comes from it,
    // and the sums that every later read of a block is held against.
    bool hashed = record_kept(record) || run.job_files.taken;
    ImageReading reading = {&record, &run.image.sums};
    if (hashed) {
        image_sums_begin(run.image.sums);
    }
    switch (file_read_through(image, hashed ? hash_and_sum_piece : nullptr, &reading)) {
    case READ_THROUGH_OK:
        image_sums_end(run.image.sums);
        return nullptr;
    case READ_THROUGH_NO_MEMORY:
        return NOT_ENOUGH_MEMORY;
    case READ_THROUGH_FAILED:
        break;
    }
    return FILE_READ_ERROR;
}

// The checks of the open image and the job, the backup's room and file, then the form.
int run_on_image(RunState &run, const RunRequest &request, Stream image) {
    uint32_t image_size = 0;
    const char *problem = image_problem(run, image, image_size);
    if (problem != nullptr) {
        run_line(problem, request.image_name);
        return EXIT_NOTHING_SENT;
    }
    run.image.name = request.image_name;
    run.image.size = image_size;
    run.image.read_whole = true;
    const char *backup_name = request.backup_name;
    if (run.job_files.taken &&
        !job_accepts_run(run, request.image_name, image_size, &backup_name)) {
        return EXIT_NOTHING_SENT;
    }
    uint32_t backup_bytes = static_cast<uint32_t>(image_blocks(image_size)) * BLOCK_SIZE;
    if (!run_room_enough(backup_name, backup_bytes, run.record.log_name)) {
        return EXIT_NOTHING_SENT;
    }
    if (run.plan.backup_taken_before) {
        if (!output_file_name_earlier(run.output, backup_name)) {
            run_line(FILE_READ_ERROR, backup_name);
            return EXIT_NOTHING_SENT;
        }
    } else if (backup_name != nullptr &&
               !output_file_create(run.output, backup_name, backup_bytes)) {
        return EXIT_NOTHING_SENT;
    }
    run.image.stream = image;
    if (request.verify) {
        return run_verify(run);
    }
    run.plan.backup = backup_name != nullptr;
    run.plan.changed_only = request.changed_only;
    const int status = run_flash_sequence(run);
    // Once the flash is done the technician ties the file to the unit.
    const char *unit_backup = run.job_files.unit_backup_name;
    if (unit_backup != nullptr && run.output.kept) {
        run_note(NO_SERIAL_NUMBER, unit_backup);
    }
    return status;
}

// The forms that work through an image: a flash, with or without a backup, and a verify. The
// image is closed here, whatever the form's sessions did.
int run_with_image(RunState &run, const RunRequest &request) {
    Stream image = file_open_read(request.image_name);
    if (image == nullptr) {
        if (!transfer_failure_told(request.image_name)) {
            run_line(FILE_DOES_NOT_EXIST, request.image_name);
        }
        return EXIT_NOTHING_SENT;
    }
    const int status = run_on_image(run, request, image);
    file_close(image);
    run.image.stream = nullptr;
    return status;
}

// From the first port read on: every form once the command line was taken.
int run_form(RunState &run, const RunRequest &request) {
    if (!ec_ports_answer(controller_state.port_pair) || !kbc_answers()) {
        return EXIT_NOTHING_SENT;
    }
    if (request.identify) {
        if (!run_room_enough(nullptr, 0, run.record.log_name)) {
            return EXIT_NOTHING_SENT;
        }
        // Before the EC session: a BIOS may switch A20 through the 8042 to reach the table.
        machine_read_once(run.machine);
        return run_identify(run);
    }
    if (request.read) {
        if (!run_room_enough(request.read_name, request.read_size, run.record.log_name) ||
            !output_file_create(run.output, request.read_name, request.read_size)) {
            return EXIT_NOTHING_SENT;
        }
        run.plan.blocks_to_copy = static_cast<uint16_t>(request.read_size / BLOCK_SIZE);
        return run_read(run);
    }
    return run_with_image(run, request);
}

// Every EC session has ended and every other file is closed: the record's tail goes to the disk
// before the lines that tell the user to pull the power.
// Over the network the machine's note is done first: a record that cannot be sent must not
// make the machine flash again.
int end_run(RunState &run, int status) {
    if (run.job_files.nothing_to_do) {
        record_drop(run.record);
    }
    const bool noted = machine_note_end(run, status);
    const bool recorded = record_close(run, status);
    syslog_run(run, status);
    run_lines_release();
    if (!noted) {
        stdout_print(MACHINE_NOTE_NOT_WRITTEN);
    }
    if (!recorded) {
        stdout_print(network_mode() ? LOG_NOT_SENT : LOG_WRITE_ERROR, run.record.log_name);
    }
    return status;
}

} // namespace

// Out of line under DOS, so that it keeps its build for size within the start-up code.
[[gnu::noinline]] int morvi_main(int argc, char **argv) {
    console_clear();
    stdout_print(BANNER);
    CommandLine line;
    if (!command_line_taken(argc, argv, &line)) {
        return EXIT_USAGE;
    }
    if (line.form == FORM_HELP) {
        stdout_print(HELP);
        return EXIT_DONE;
    }
    RunState &run = run_state;
    RunRequest request = request_of(line);
    // Before any port is read: a job that cannot be done is refused as a command line would be.
    // A log typed with the job records such a job too.
    if (request.job) {
        if (request.log_name != nullptr &&
            (!run_files_on_separate_drives(files_of(request)) ||
             !record_open(run.record, request.log_name, files_beside_log(request), argc, argv))) {
            return EXIT_NOTHING_SENT;
        }
        int status = EXIT_NOTHING_SENT;
        if (!job_taken(run, &request, line.log_switch, &status)) {
            // The job's refusal goes into the typed log only when that is none of its files.
            if (record_kept(run.record) &&
                !record_apart_from(request.log_name, files_beside_log(request))) {
                record_drop(run.record);
                return status;
            }
            return end_run(run, status);
        }
    }
    if (request.image_name != nullptr) {
        stdout_print(INPUT_FILENAME_LINE, request.image_name);
    }
    controller_state.port_pair = INTERFACE_CHOICES[request.option].ports;
    stdout_print(INTERFACE_CHOICES[request.option].line);
    // Before any port is read and any file opened: what was typed cannot work on this machine.
    if (!run_files_on_separate_drives(files_of(request))) {
        return EXIT_NOTHING_SENT;
    }
    // Before the checks, so that a run they refuse has its record too; a log opened for the job
    // is held against the files the job named.
    if (record_kept(run.record) &&
        !record_apart_from(request.log_name, files_beside_log(request))) {
        record_drop(run.record);
        return EXIT_NOTHING_SENT;
    }
    if (request.log_name != nullptr && !record_kept(run.record) &&
        !record_open(run.record, request.log_name, files_beside_log(request), argc, argv)) {
        return EXIT_NOTHING_SENT;
    }
    return end_run(run, run_form(run, request));
}

namespace {

const char JOB_SWITCH[] = "/J:";
const uint16_t JOB_ARGUMENT_MOST = sizeof JOB_SWITCH - 1 + JOB_NAME_MOST;
char boot_program_name[] = "MORVI.EFI";
char boot_job_argument[JOB_ARGUMENT_MOST];

// "/J:" and the name; false when it does not fit.
bool job_argument_made(const char *job_name) {
    uint16_t length = 0;
    for (const char *from = JOB_SWITCH; *from != '\0'; ++from) {
        boot_job_argument[length++] = *from;
    }
    for (const char *from = job_name; *from != '\0'; ++from) {
        if (length == JOB_ARGUMENT_MOST - 1) {
            return false;
        }
        boot_job_argument[length++] = *from;
    }
    boot_job_argument[length] = '\0';
    return true;
}

} // namespace

// The run is MORVI.EFI /J:NAME in all but the confirmation, so its lines and its record are
// those of the shell's run. What ends it is kept on the screen: a refusal until a key is
// pressed (the boot manager then starts the next entry, nothing having been sent), anything
// else until the power goes.
int morvi_boot_main(const char *job_name) {
    RunState &run = run_state;
    int status = EXIT_NOTHING_SENT;
    if (job_argument_made(job_name)) {
        char *argv[] = {boot_program_name, boot_job_argument, nullptr};
        run.started_by_firmware = true;
        status = morvi_main(2, argv);
    } else {
        console_clear();
        stdout_print(BANNER);
        run_line(JOB_CANNOT_BE_READ, job_name);
    }
    if (status != EXIT_USAGE && status != EXIT_NOTHING_SENT) {
        power_off_wait();
        return status;
    }
    // Back to the firmware, which boots the machine's disk; the line was on the screen for 5 s.
    if (run.job_files.nothing_to_do) {
        return status;
    }
    // A stick booted without its job, or with the sample not yet filled in, still tells the
    // technician the model to write into it.
    if (!run.job_files.taken) {
        machine_read_once(run.machine);
        print_machine_line(run.machine);
    }
    keyboard_keys_discard();
    console_write(PRESS_ANY_KEY);
    console_write(LINE_START);
    key_wait(KEY_WAIT_FOREVER);
    return status;
}

void reset_program_state(void) {
    run_state = RunState();
    run_lines_reset();
    reset_controller_state();
}
