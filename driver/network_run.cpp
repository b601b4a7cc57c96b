#include "driver/network_run.h"

#include "driver/machine.h"
#include "driver/messages.h"
#include "driver/outcome.h"
#include "driver/run_lines.h"

namespace {

const char SCHEME_END[] = "//";
const char SLASH = '/';
const char HEX_DIGITS[] = "0123456789ABCDEF";
const char STEM_SEPARATOR = '-';
const char LOG_EXTENSION[] = ".LOG";
const char BACKUP_EXTENSION[] = ".BIN";
const uint8_t BITS_PER_HEX_DIGIT = 4;
const uint8_t LOW_HEX_DIGIT = 0x0F;
// The note's wait before a machine with nothing to do goes on to boot its disk.
const uint16_t NOTHING_TO_DO_WAIT_MS = 5000;

// RFC 5424: facility 1 (user-level messages); severity 6 for a run that did what it was asked,
// 3 (error) for any other.
const uint8_t SYSLOG_FACILITY_USER = 1;
const uint8_t SYSLOG_SEVERITY_INFORMATIONAL = 6;
const uint8_t SYSLOG_SEVERITY_ERROR = 3;
const uint8_t SYSLOG_FACILITY_SHIFT = 3;
const char SYSLOG_NIL[] = "-";
const char SYSLOG_APP_NAME[] = "morvi";
const char SYSLOG_MSGID[] = "flash";

// Appends to a NUL-terminated text of size bytes, cutting what does not fit.
struct TextInto {
    char *text;
    uint16_t length;
    uint16_t size;
};

void put_character(TextInto &into, char c) {
    if (into.length + 1 < into.size) {
        into.text[into.length++] = c;
        into.text[into.length] = '\0';
    }
}

void put_text(TextInto &into, const char *text) {
    for (; *text != '\0'; ++text) {
        put_character(into, *text);
    }
}

void put_text(TextInto &into, const char *text, uint16_t length) {
    for (uint16_t i = 0; i < length; ++i) {
        put_character(into, text[i]);
    }
}

void put_decimal(TextInto &into, unsigned long value, uint8_t digits) {
    char text[10];
    uint8_t count = 0;
    do {
        text[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while ((value != 0 || count < digits) && count < sizeof text);
    while (count > 0) {
        put_character(into, text[--count]);
    }
}

void put_hex_byte(TextInto &into, uint8_t byte) {
    put_character(into, HEX_DIGITS[byte >> BITS_PER_HEX_DIGIT]);
    put_character(into, HEX_DIGITS[byte & LOW_HEX_DIGIT]);
}

// A PARAM-VALUE of RFC 5424: '"', '\' and ']' escaped with '\'.
void put_quoted(TextInto &into, const char *text) {
    put_character(into, '"');
    for (; *text != '\0'; ++text) {
        if (*text == '"' || *text == '\\' || *text == ']') {
            put_character(into, '\\');
        }
        put_character(into, *text);
    }
    put_character(into, '"');
}

const char *after_last_slash(const char *name) {
    const char *last = name;
    for (const char *at = name; *at != '\0'; ++at) {
        if (*at == SLASH) {
            last = at + 1;
        }
    }
    return last;
}

// The name of a run's file in the upload folder: the folder, the stem, the extension.
void result_name(const JobText &upload, const char *stem, const char *extension, char *name) {
    TextInto into = {name, 0, JOB_NAME_MOST};
    name[0] = '\0';
    put_text(into, upload.text, upload.length);
    put_text(into, stem);
    put_text(into, extension);
}

bool same_digest(const uint8_t *first, const Sha256Digest &second) {
    for (uint8_t i = 0; i < SHA256_DIGEST_BYTES; ++i) {
        if (first[i] != second.bytes[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

void name_server(const char *name, char *server, uint16_t size) {
    const char *start = name;
    for (const char *at = name; at[0] != '\0'; ++at) {
        if (at[0] == SCHEME_END[0] && at[1] == SCHEME_END[1]) {
            start = at + 2;
            break;
        }
    }
    TextInto into = {server, 0, size};
    server[0] = '\0';
    for (const char *at = start; *at != '\0' && (*at != SLASH || start == name); ++at) {
        put_character(into, *at);
    }
}

bool transfer_failure_told(const char *name) {
    const TransferOutcome outcome = network_last_transfer();
    char server[JOB_NAME_MOST];
    name_server(name, server, sizeof server);
    switch (outcome.failure) {
    case TRANSFER_NONE:
        return false;
    case TRANSFER_NOT_WHOLE:
        run_line(FILE_NOT_RECEIVED_WHOLE, name);
        break;
    case TRANSFER_MISSING:
        run_line(FILE_DOES_NOT_EXIST, name);
        break;
    case TRANSFER_NO_ANSWER:
        run_line(SERVER_DOES_NOT_ANSWER, server);
        break;
    case TRANSFER_ANSWERED:
        run_line(SERVER_ANSWERED, server, static_cast<unsigned long>(outcome.http_status));
        break;
    }
    return true;
}

void result_stem(const char *backup_stem, const uint8_t mac[MAC_ADDRESS_BYTES], const DateTime &at,
                 char stem[RESULT_STEM_BYTES]) {
    TextInto into = {stem, 0, RESULT_STEM_BYTES};
    stem[0] = '\0';
    put_text(into, backup_stem);
    put_character(into, STEM_SEPARATOR);
    for (uint8_t i = 0; i < MAC_ADDRESS_BYTES; ++i) {
        put_hex_byte(into, mac[i]);
    }
    put_character(into, STEM_SEPARATOR);
    put_decimal(into, at.year, 4);
    put_decimal(into, at.month, 2);
    put_decimal(into, at.day, 2);
    put_decimal(into, at.hour, 2);
    put_decimal(into, at.minute, 2);
    put_decimal(into, at.second, 2);
}

bool network_job_taken(RunState &run, RunRequest *request, int *status) {
    JobFiles &files = run.job_files;
    const Job &job = files.job;
    // A record or a backup kept only in memory would be lost at the power cut the run asks for.
    if (job.results_line != 0 && job.upload.text == nullptr) {
        run_line(JOB_LINE_NOT_VALID, files.job_name, static_cast<unsigned long>(job.results_line));
        *status = EXIT_USAGE;
        return false;
    }
    if (job.results_line != 0 && !network_can_upload()) {
        run_line(FIRMWARE_HAS_NO_HTTP);
        *status = EXIT_NOTHING_SENT;
        return false;
    }
    network_timeout_set(job.timeout_s != 0 ? job.timeout_s : JOB_TIMEOUT_DEFAULT_S);
    if (job.results_line == 0) {
        return true;
    }
    machine_read_once(run.machine);
    char source[BACKUP_SOURCE_MOST + 1];
    machine_backup_source(run.machine, source);
    char backup_stem[BACKUP_STEM_MOST + 1];
    job_backup_stem(source, backup_stem);
    uint8_t mac[MAC_ADDRESS_BYTES] = {};
    network_mac_address(mac);
    DateTime now = {};
    clock_date_time(&now);
    char stem[RESULT_STEM_BYTES];
    result_stem(backup_stem, mac, now, stem);
    if (job.log.text != nullptr) {
        result_name(job.upload, stem, LOG_EXTENSION, files.log);
        request->log_name = files.log;
    }
    if (job.backup.text != nullptr || job.backup_auto) {
        result_name(job.upload, stem, BACKUP_EXTENSION, files.backup);
        request->backup_name = files.backup;
    }
    return true;
}

void date_time_text(const DateTime &at, char *text) {
    TextInto into = {text, 0, RECORD_TIME_BYTES};
    text[0] = '\0';
    put_decimal(into, at.year, 4);
    put_character(into, '-');
    put_decimal(into, at.month, 2);
    put_character(into, '-');
    put_decimal(into, at.day, 2);
    put_character(into, ' ');
    put_decimal(into, at.hour, 2);
    put_character(into, ':');
    put_decimal(into, at.minute, 2);
    put_character(into, ':');
    put_decimal(into, at.second, 2);
}

bool machine_note_allows_run(RunState &run, const Sha256Digest &image, JobSummary *summary,
                             bool *asks) {
    MachineNote note = {};
    if (!machine_note_read(&note)) {
        return true;
    }
    char *at = run.job_files.note_at;
    date_time_text(note.started, at);
    if (!note.done) {
        summary->did_not_end_at = at;
        *asks = true;
        return true;
    }
    if (note.status != EXIT_DONE || !same_digest(note.image_sha256, image)) {
        return true;
    }
    if (!run.job_files.job.again) {
        stdout_print(NOTHING_TO_DO, at);
        delay_ms(NOTHING_TO_DO_WAIT_MS);
        run.job_files.nothing_to_do = true;
        return false;
    }
    summary->flashed_at = at;
    *asks = true;
    return true;
}

bool machine_note_begin(RunState &run, const Sha256Digest &image) {
    MachineNote &note = run.job_files.note;
    note = MachineNote{};
    for (uint8_t i = 0; i < SHA256_DIGEST_BYTES; ++i) {
        note.image_sha256[i] = image.bytes[i];
    }
    clock_date_time(&note.started);
    if (!machine_note_write(&note)) {
        run_line(MACHINE_NOTE_NOT_WRITTEN);
        return false;
    }
    run.job_files.note_begun = true;
    return true;
}

bool machine_note_end(RunState &run, int status) {
    if (!run.job_files.note_begun) {
        return true;
    }
    MachineNote &note = run.job_files.note;
    note.done = true;
    note.status = static_cast<uint8_t>(status);
    return machine_note_write(&note);
}

uint16_t syslog_line(const RunState &run, int status, const uint8_t *mac, char *line,
                     uint16_t size) {
    TextInto into = {line, 0, size};
    line[0] = '\0';
    const uint8_t severity =
        status == EXIT_DONE ? SYSLOG_SEVERITY_INFORMATIONAL : SYSLOG_SEVERITY_ERROR;
    put_character(into, '<');
    put_decimal(into, SYSLOG_FACILITY_USER << SYSLOG_FACILITY_SHIFT | severity, 1);
    // Version 1; no timestamp, whose offset from UTC the firmware's clock does not know: the
    // receiver stamps it. The host is the NIC's address.
    put_text(into, ">1 - ");
    if (mac != nullptr) {
        for (uint8_t i = 0; i < MAC_ADDRESS_BYTES; ++i) {
            put_hex_byte(into, mac[i]);
        }
    } else {
        put_text(into, SYSLOG_NIL);
    }
    put_character(into, ' ');
    put_text(into, SYSLOG_APP_NAME);
    put_text(into, " - ");
    put_text(into, SYSLOG_MSGID);
    put_text(into, " - serial=");
    const RunMachine &machine = run.machine;
    const bool named = machine.known && !serial_names_no_unit(machine.system.serial);
    put_quoted(into, named ? machine.system.serial : MACHINE_TEXT_NONE);
    put_text(into, " model=");
    put_quoted(into, machine.known ? machine.system.product : MACHINE_TEXT_NONE);
    put_text(into, " sha256=");
    if (run.record.image_digest_done) {
        char hex[SHA256_HEX_DIGITS + 1];
        sha256_to_hex(&run.record.image_digest, hex);
        put_text(into, hex);
    } else {
        put_text(into, SYSLOG_NIL);
    }
    put_text(into, " status=");
    put_decimal(into, static_cast<unsigned long>(status), 1);
    put_text(into, " record=");
    const char *log_name = run.job_files.job.log.text != nullptr ? run.job_files.log : nullptr;
    put_quoted(into, log_name != nullptr ? after_last_slash(log_name) : SYSLOG_NIL);
    return into.length;
}

void syslog_run(const RunState &run, int status) {
    const Job &job = run.job_files.job;
    // A unit with nothing to do was counted when it was flashed.
    if (!network_mode() || !run.job_files.taken || !job.has_syslog || run.job_files.nothing_to_do) {
        return;
    }
    uint8_t mac[MAC_ADDRESS_BYTES] = {};
    const bool known = network_mac_address(mac);
    char line[SYSLOG_LINE_MOST];
    const uint16_t length = syslog_line(run, status, known ? mac : nullptr, line, sizeof line);
    syslog_send(job.syslog, line, length);
}

void print_last_flash(void (*print)(const char *format, ...)) {
    if (!machine_notes_kept()) {
        return;
    }
    MachineNote note = {};
    if (!machine_note_read(&note)) {
        print(LAST_FLASH_NONE);
        return;
    }
    char at[RECORD_TIME_BYTES];
    date_time_text(note.started, at);
    Sha256Digest digest = {};
    for (uint8_t i = 0; i < SHA256_DIGEST_BYTES; ++i) {
        digest.bytes[i] = note.image_sha256[i];
    }
    char hex[SHA256_HEX_DIGITS + 1];
    sha256_to_hex(&digest, hex);
    if (note.done) {
        print(LAST_FLASH_LINE, at, static_cast<unsigned long>(note.status), hex);
    } else {
        print(LAST_FLASH_NOT_ENDED, at, hex);
    }
}
