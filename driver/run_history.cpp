#include "driver/run_history.h"

#include "driver/machine.h"
#include "platform/platform.h"

namespace {

const char LINE_FEED = '\n';
const char CARRIAGE_RETURN = '\r';
const uint16_t LINE_BYTES = MACHINE_TEXT_BYTES + 16; // "machine: " and the longest machine
const char RECORD_START[] = "=== morvi ";
const char MACHINE_LABEL[] = "machine: ";
const char IMAGE_LABEL[] = "image: ";
const char BACKUP_LABEL[] = "backup: ";
const char RESULT_LABEL[] = "result: ";
const char HASH_LABEL[] = " sha256 ";
const char SIZE_LABEL[] = " bytes";
const uint8_t TIME_DIGITS = RECORD_TIME_BYTES - 1;

struct RecordSeen {
    bool open;
    char started[RECORD_TIME_BYTES];
    bool this_machine;
    bool this_image;
    bool has_result;
    bool result_zero;
    bool has_backup;
    char backup_name[RECORD_NAME_BYTES];
    uint32_t backup_size;
    Sha256Digest backup_digest;
};

struct HistoryScan {
    const char *machine_text;
    const Sha256Digest *image;
    RunHistory *history;
    char line[LINE_BYTES];
    uint16_t length;
    bool too_long;
    RecordSeen record;
};

uint16_t text_length(const char *text) {
    uint16_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

bool starts_with(const char *text, const char *start) {
    for (; *start != '\0'; ++start, ++text) {
        if (*text != *start) {
            return false;
        }
    }
    return true;
}

bool same_text(const char *first, const char *second) {
    for (; *first != '\0' && *first == *second; ++first, ++second) {
    }
    return *first == *second;
}

void copy_text(char *into, const char *from, uint16_t length, uint16_t size) {
    uint16_t i = 0;
    for (; i < length && i + 1 < size; ++i) {
        into[i] = from[i];
    }
    into[i] = '\0';
}

// "NAME SIZE bytes sha256 HEX" read from its end; false for anything else.
bool read_file_line(const char *text, char *name, uint32_t *size, Sha256Digest *digest) {
    const uint16_t length = text_length(text);
    const uint16_t hash_label = sizeof HASH_LABEL - 1;
    const uint16_t size_label = sizeof SIZE_LABEL - 1;
    if (length < SHA256_HEX_DIGITS + hash_label + size_label + 3) {
        return false;
    }
    uint16_t at = static_cast<uint16_t>(length - SHA256_HEX_DIGITS);
    if (!sha256_from_hex(text + at, SHA256_HEX_DIGITS, digest)) {
        return false;
    }
    at = static_cast<uint16_t>(at - hash_label - size_label);
    if (!starts_with(text + at, SIZE_LABEL) || !starts_with(text + at + size_label, HASH_LABEL)) {
        return false;
    }
    uint16_t digits_end = at;
    uint32_t value = 0;
    uint32_t scale = 1;
    while (at > 0 && text[at - 1] >= '0' && text[at - 1] <= '9') {
        --at;
        value += static_cast<uint32_t>(text[at] - '0') * scale;
        scale *= 10;
    }
    if (at == digits_end || at < 2 || text[at - 1] != ' ') {
        return false;
    }
    *size = value;
    copy_text(name, text, static_cast<uint16_t>(at - 1), RECORD_NAME_BYTES);
    return true;
}

void close_record(HistoryScan &scan) {
    RecordSeen &record = scan.record;
    if (!record.open) {
        return;
    }
    RunHistory &history = *scan.history;
    if (record.has_result && record.result_zero && record.this_machine && record.this_image) {
        history.flashed = true;
        copy_text(history.flashed_at, record.started, TIME_DIGITS, RECORD_TIME_BYTES);
    }
    // Only the last record counts: a later one that ended took its place.
    history.unfinished = !record.has_result;
    history.unfinished_backup = !record.has_result && record.has_backup;
    if (history.unfinished) {
        copy_text(history.unfinished_at, record.started, TIME_DIGITS, RECORD_TIME_BYTES);
        copy_text(history.backup_name, record.backup_name, RECORD_NAME_BYTES, RECORD_NAME_BYTES);
        history.backup_size = record.backup_size;
        history.backup_digest = record.backup_digest;
    }
    record = RecordSeen();
}

void take_line(HistoryScan &scan) {
    const char *line = scan.line;
    RecordSeen &record = scan.record;
    if (starts_with(line, RECORD_START)) {
        close_record(scan);
        record.open = true;
        const uint16_t length = text_length(line);
        if (length >= TIME_DIGITS) {
            copy_text(record.started, line + length - TIME_DIGITS, TIME_DIGITS, RECORD_TIME_BYTES);
        }
        return;
    }
    if (!record.open) {
        return;
    }
    if (starts_with(line, MACHINE_LABEL)) {
        record.this_machine =
            !scan.too_long && same_text(line + sizeof MACHINE_LABEL - 1, scan.machine_text);
    } else if (starts_with(line, IMAGE_LABEL)) {
        char name[RECORD_NAME_BYTES];
        uint32_t size = 0;
        Sha256Digest digest = {};
        record.this_image = read_file_line(line + sizeof IMAGE_LABEL - 1, name, &size, &digest) &&
                            sha256_equal(&digest, scan.image);
    } else if (starts_with(line, BACKUP_LABEL)) {
        record.has_backup = read_file_line(line + sizeof BACKUP_LABEL - 1, record.backup_name,
                                           &record.backup_size, &record.backup_digest);
    } else if (starts_with(line, RESULT_LABEL)) {
        record.has_result = true;
        const char *status = line + sizeof RESULT_LABEL - 1;
        record.result_zero = status[0] == '0' && status[1] == ' ';
    }
}

void scan_piece(void *context, const uint8_t *bytes, uint16_t count) {
    HistoryScan &scan = *static_cast<HistoryScan *>(context);
    for (uint16_t i = 0; i < count; ++i) {
        const char character = static_cast<char>(bytes[i]);
        if (character == LINE_FEED) {
            scan.line[scan.length] = '\0';
            take_line(scan);
            scan.length = 0;
            scan.too_long = false;
        } else if (character != CARRIAGE_RETURN) {
            if (scan.length + 1 < LINE_BYTES) {
                scan.line[scan.length++] = character;
            } else {
                scan.too_long = true;
            }
        }
    }
}

HistoryScan history_scan;

} // namespace

void read_run_history(const char *log_name, const char *machine_text, const Sha256Digest &image,
                      RunHistory *history) {
    *history = RunHistory();
    Stream log = file_open_read(log_name);
    if (log == nullptr) {
        return;
    }
    HistoryScan &scan = history_scan;
    scan = HistoryScan();
    scan.machine_text = machine_text;
    scan.image = &image;
    scan.history = history;
    if (file_is_disk_file(log) && file_read_through(log, scan_piece, &scan) == READ_THROUGH_OK) {
        // A record cut inside a line still ends its last whole one.
        close_record(scan);
    } else {
        *history = RunHistory();
    }
    file_close(log);
}
