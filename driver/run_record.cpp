#include "driver/run_record.h"

#include "controller/controller_state.h"
#include "controller/ec_flash_requests.h"
#include "driver/flash_makers.h"
#include "driver/machine.h"
#include "driver/messages.h"
#include "driver/network_run.h"
#include "driver/run_lines.h"
#include "platform/format.h"

#include <stdarg.h>

#ifndef MORVI_VERSION
#error "MORVI_VERSION comes from the project's version (cmake/core-sources.cmake)"
#endif

namespace {

const char LINE_FEED = '\n';
const char CARRIAGE_RETURN = '\r';
const uint16_t RECORD_PIECE = 128; // bytes gathered before each write to the log

// The record goes out in pieces; once a write failed, the rest is dropped.
struct RecordWriter {
    Stream log;
    char text[RECORD_PIECE];
    uint16_t used;
    bool failed;
};

// The buffer is emptied even when nothing was written, so put_byte has room again after a failure
// and its callers need no error checks.
void write_piece(RecordWriter &writer) {
    if (writer.used > 0 && !writer.failed) {
        writer.failed = !file_write_text(writer.log, writer.text, writer.used);
    }
    writer.used = 0;
}

void put_byte(RecordWriter &writer, char byte) {
    // A full buffer goes out before the next byte is stored, so used never passes RECORD_PIECE.
    // The last, partly filled piece stays here until record_close sends it.
    if (writer.used == RECORD_PIECE) {
        write_piece(writer);
    }
    writer.text[writer.used++] = byte;
}

// Every line ends in CR LF, whatever the platform.
void put_character(char character, void *context) {
    RecordWriter &writer = *static_cast<RecordWriter *>(context);
    if (character == LINE_FEED) {
        put_byte(writer, CARRIAGE_RETURN);
    }
    put_byte(writer, character);
}

void put(RecordWriter &writer, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    format_text(put_character, &writer, format, arguments);
    va_end(arguments);
}

// Two digits, or four for the year: format_text pads nothing.
void put_number(RecordWriter &writer, unsigned int value, uint8_t digits) {
    // Room for four digits, the most a caller may ask for. The digits are filled in from the
    // right, so 7 in two digits becomes "07", and higher digits that do not fit are dropped.
    char text[4];
    for (uint8_t i = digits; i > 0; --i) {
        text[i - 1] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    for (uint8_t i = 0; i < digits; ++i) {
        put_character(text[i], &writer);
    }
}

void put_heading(RecordWriter &writer, const DateTime &at) {
    put(writer, "=== morvi %s ", MORVI_VERSION);
    put_number(writer, at.year, 4);
    put(writer, "-");
    put_number(writer, at.month, 2);
    put(writer, "-");
    put_number(writer, at.day, 2);
    put(writer, " ");
    put_number(writer, at.hour, 2);
    put(writer, ":");
    put_number(writer, at.minute, 2);
    put(writer, ":");
    put_number(writer, at.second, 2);
    put(writer, "\n");
}

void put_command(RecordWriter &writer, const RunRecord &record) {
    put(writer, "command:");
    for (int i = 1; i < record.argc; ++i) {
        put(writer, " %s", record.argv[i]);
    }
    put(writer, "\n");
}

void put_machine(RecordWriter &writer, RunMachine &machine) {
    machine_read_once(machine);
    char text[MACHINE_TEXT_BYTES];
    machine_record_text(machine, text);
    put(writer, "machine: %s\n", text);
}

void put_ec(RecordWriter &writer) {
    // A run that ended before the flash ID was read gets no ec line at all.
    if (!controller_state.flash_id_read) {
        return;
    }
    const PortPair &ports = controller_state.port_pair;
    const uint8_t flash_id = controller_state.flash_id;
    put(writer, "ec: port 0x%X/0x%X, flash ID 0x%X (%s)\n",
        static_cast<unsigned int>(ports.data_port), static_cast<unsigned int>(ports.command_port),
        static_cast<unsigned int>(flash_id), flash_maker_name(flash_id));
}

void put_file(RecordWriter &writer, const char *label, const char *name, uint32_t size,
              const Sha256Digest &digest) {
    char hex[SHA256_HEX_DIGITS + 1];
    sha256_to_hex(&digest, hex);
    put(writer, "%s: %s %lu bytes sha256 %s\n", label, name, static_cast<unsigned long>(size), hex);
}

// Indexed by BlockRecord, so the words must stay in the order of that enum, with one for each
// value. The empty first word stands for RECORD_NONE, which put_blocks skips.
const char *const BLOCK_RECORD_WORDS[] = {
    "", "written", "blank", "untouched", "equal", "differs", "read", "failed", "restored",
};

void put_blocks(RecordWriter &writer, const RunRecord &record) {
    // The separator also tells whether a block was printed: it starts with 'b' and turns into ", "
    // after the first one. Blocks 0 and 16 written, the second at the third attempt, give "blocks:
    // 0 written, 10 written after 3 attempts", with block numbers in hexadecimal. With no block
    // recorded, neither the label nor the line end appears.
    const char *separator = "blocks: ";
    for (uint16_t block = 0; block < MAX_BLOCKS; ++block) {
        const uint8_t outcome = record.blocks[block];
        if (outcome == RECORD_NONE) {
            continue;
        }
        put(writer, "%s%X %s", separator, static_cast<unsigned int>(block),
            BLOCK_RECORD_WORDS[outcome]);
        if (outcome == RECORD_WRITTEN && record.attempts[block] > 1) {
            put(writer, " after %lu attempts", static_cast<unsigned long>(record.attempts[block]));
        }
        separator = ", ";
    }
    if (separator[0] == ',') {
        put(writer, "\n");
    }
}

void copy_digest_of(RunRecord &record, Sha256Digest *digest) {
    if (!record.copy_digest_done) {
        sha256_final(&record.copy_hash, &record.copy_digest);
        record.copy_digest_done = true;
    }
    *digest = record.copy_digest;
}

// The copy's line only for a file that is complete on the disk.
void put_copy(RecordWriter &writer, RunState &run) {
    RunRecord &record = run.record;
    if (!run.output.kept || record.copied_blocks == 0) {
        return;
    }
    const char *label = run.plan.backup ? "backup" : "read";
    Sha256Digest copy_digest = {};
    copy_digest_of(record, &copy_digest);
    put_file(writer, label, run.output.name,
             static_cast<uint32_t>(record.copied_blocks) * BLOCK_SIZE, copy_digest);
}

// The record's head: what the run is, before anything is sent.
void put_head(RecordWriter &writer, RunRecord &record, const ImageFile &image,
              RunMachine &machine) {
    put_heading(writer, record.started);
    put_command(writer, record);
    put_machine(writer, machine);
    if (image.read_whole) {
        Sha256Digest digest = {};
        record_image_digest(record, &digest);
        put_file(writer, "image", image.name, image.size, digest);
    }
}

const char RECORD_START[] = "=== morvi ";
const uint16_t RECORD_START_LENGTH = sizeof RECORD_START - 1;

// What the log's first bytes show: a record of this tool, or something else.
struct LogStart {
    uint32_t length;
    bool differs;
};

void look_at_log_start(void *context, const uint8_t *bytes, uint16_t count) {
    LogStart &start = *static_cast<LogStart *>(context);
    for (uint16_t i = 0; i < count && start.length + i < RECORD_START_LENGTH; ++i) {
        if (static_cast<char>(bytes[i]) != RECORD_START[start.length + i]) {
            start.differs = true;
        }
    }
    start.length += count;
}

// A log that is missing, empty or begins with a record of this tool; anything else may be a
// file the user needs, which a record appended to would change.
bool log_holds_records(const char *log_name) {
    Stream log = file_open_read(log_name);
    if (log == nullptr) {
        return true;
    }
    LogStart start = {0, false};
    bool holds = !file_is_disk_file(log) ||
                 (file_read_through(log, look_at_log_start, &start) == READ_THROUGH_OK &&
                  (start.length == 0 || (start.length >= RECORD_START_LENGTH && !start.differs)));
    file_close(log);
    return holds;
}

} // namespace

// Appending to the image would flash the record with it next time; to the job, the backup or a
// read, would break them.
bool record_apart_from(const char *log_name, const RunFiles &others) {
    for (uint8_t i = 0; i < others.count; ++i) {
        if (file_names_one_file(log_name, others.names[i])) {
            run_line(LOG_IS_RUNS_FILE, log_name);
            return false;
        }
    }
    return true;
}

void record_drop(RunRecord &record) {
    if (record_kept(record)) {
        file_close(record.log);
        record.log = nullptr;
        // A log this run made, and wrote nothing into, goes again: every file as it was.
        if (record.log_made) {
            file_delete(record.log_name);
        }
    }
}

bool record_open(RunRecord &record, const char *log_name, const RunFiles &others, int argc,
                 char **argv) {
    record.log_name = log_name;
    if (!record_apart_from(log_name, others)) {
        return false;
    }
    // A name in the upload folder is this run's own: there is nothing on the server to look at.
    if (!network_mode() && !log_holds_records(log_name)) {
        run_line(LOG_NOT_A_RECORD, log_name);
        return false;
    }
    record.log_made = !file_name_taken(log_name);
    Stream log = file_open_append(log_name);
    // A device would take the record nowhere a shop keeps, or onto the screen.
    if (log != nullptr && !file_is_disk_file(log)) {
        file_close(log);
        log = nullptr;
    }
    if (log == nullptr) {
        run_line(LOG_CANNOT_BE_WRITTEN, log_name);
        return false;
    }
    record.log = log;
    record.argc = argc;
    record.argv = argv;
    clock_date_time(&record.started);
    record.started_seconds = clock_seconds_of_day();
    sha256_init(&record.image_hash);
    return true;
}

bool record_kept(const RunRecord &record) {
    return record.log != nullptr;
}

void record_hash_image_piece(void *record, const uint8_t *bytes, uint16_t count) {
    sha256_update(&static_cast<RunRecord *>(record)->image_hash, bytes, count);
}

void record_image_digest(RunRecord &record, Sha256Digest *digest) {
    // sha256_final may run only once on a hash, so the digest is kept and later calls get the
    // stored copy.
    if (!record.image_digest_done) {
        sha256_final(&record.image_hash, &record.image_digest);
        record.image_digest_done = true;
    }
    *digest = record.image_digest;
}

void record_copy_begins(RunRecord &record) {
    sha256_init(&record.copy_hash);
    record.copy_digest_done = false;
    record.copied_blocks = 0;
}

bool record_copy_matches(RunRecord &record, const Sha256Digest &digest) {
    Sha256Digest copy = {};
    copy_digest_of(record, &copy);
    return sha256_equal(&copy, &digest);
}

void record_copy_block(RunRecord &record, Buffer half_a, Buffer half_b) {
    // Without a log nothing would use the hash, so the work is saved.
    if (!record_kept(record)) {
        return;
    }
    sha256_update_buffer(&record.copy_hash, half_a, 0, HALF_SIZE);
    sha256_update_buffer(&record.copy_hash, half_b, 0, HALF_SIZE);
    ++record.copied_blocks;
}

void record_block(RunRecord &record, int16_t block, BlockRecord outcome, uint16_t attempts) {
    // The block number indexes both arrays, so one outside 0 to MAX_BLOCKS - 1 is ignored.
    if (block < 0 || block >= static_cast<int16_t>(MAX_BLOCKS)) {
        return;
    }
    record.blocks[block] = static_cast<uint8_t>(outcome);
    record.attempts[block] = static_cast<uint8_t>(attempts);
}

void record_failure(RunState &run, Outcome end) {
    switch (end) {
    case BLOCK_FAILED:
    case EC_SILENT:
    case OVERWRITTEN:
    case NOT_ERASED:
    case NOT_SAME_TWICE:
        record_block(run.record, run.block, RECORD_FAILED, 0);
        break;
    case DONE:
    case READ_ERROR:
    case TOO_MANY_BLOCKS:
    case WRITE_ERROR:
    case IMAGE_CHANGED:
        break;
    }
}

bool record_head(RunState &run) {
    RunRecord &record = run.record;
    if (!record_kept(record) || record.head_written) {
        return true;
    }
    RecordWriter writer = {record.log, {}, 0, false};
    put_head(writer, record, run.image, run.machine);
    write_piece(writer);
    record.head_written = true;
    if (writer.failed || !file_flush(record.log)) {
        if (!transfer_failure_told(record.log_name)) {
            run_line(LOG_CANNOT_BE_WRITTEN, record.log_name);
        }
        file_close(record.log);
        record.log = nullptr;
        return false;
    }
    return true;
}

bool record_backup(RunState &run) {
    RunRecord &record = run.record;
    if (!record_kept(record)) {
        return true;
    }
    RecordWriter writer = {record.log, {}, 0, false};
    put_copy(writer, run);
    write_piece(writer);
    record.copy_written = true;
    if (writer.failed || !file_flush(record.log)) {
        file_close(record.log);
        record.log = nullptr;
        return false;
    }
    return true;
}

namespace {

// Over the network the server may be out of reach for a while after the flash (a link that
// dropped, a switch that restarted): the whole record is tried again every 10 s for 2 minutes.
// Counted, not timed: a firmware's millisecond clock may stand still while it works.
const uint16_t RECORD_RETRY_EVERY_MS = 10000;
const uint8_t RECORD_RETRIES = 12;

bool record_sent(RunRecord &record) {
    for (uint8_t retry = 0; !file_flush(record.log); ++retry) {
        if (retry == RECORD_RETRIES) {
            return false;
        }
        stdout_print(LOG_NOT_SENT_RETRYING, record.log_name);
        delay_ms(RECORD_RETRY_EVERY_MS);
    }
    return true;
}

} // namespace

bool record_close(RunState &run, int status) {
    RunRecord &record = run.record;
    if (!record_kept(record)) {
        return true;
    }
    RecordWriter writer = {record.log, {}, 0, false};
    // A run refused before its first session has its record written whole at once.
    if (!record.head_written) {
        put_head(writer, record, run.image, run.machine);
    }
    if (!record.copy_written) {
        put_copy(writer, run);
    }
    put_ec(writer);
    put_blocks(writer, record);
    const uint32_t seconds =
        (clock_seconds_of_day() + SECONDS_PER_DAY - record.started_seconds) % SECONDS_PER_DAY;
    put(writer, "time: %lu s\n", static_cast<unsigned long>(seconds));
    put(writer, "result: %lu %s\n", static_cast<unsigned long>(status), run_outcome_line());
    write_piece(writer);
    const bool sent =
        writer.failed || !network_mode() || !record.head_written || record_sent(record);
    const bool finished = sent && file_finish(record.log);
    if (!sent) {
        file_close(record.log);
    }
    record.log = nullptr;
    return !writer.failed && finished;
}
