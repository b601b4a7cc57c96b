// The job file's reader over arbitrary text. It may not read past the text (ASan guards
// libFuzzer's exactly sized copy of it); a job it accepts has an image and a SHA-256 given in
// the text and every value within its key's rule; a refusal names a line the text has (or the
// one after its last); a text is Unicode exactly when it begins with a UTF-16 mark or holds a
// zero byte. The names it accepts are then built beside a job, into buffers of exactly their
// size, and compared with a machine's texts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/port_watch.h"
#include "job/job_file.h"

namespace {

const size_t MAX_INPUT = JOB_TEXT_MOST + 64;
const uint32_t SIZE_GRAIN = 65536;
const uint32_t SIZE_LARGEST = 16777216;
const size_t NAME_BASE_MOST = 8;
const size_t NAME_EXTENSION_MOST = 3;
const uint8_t END_OF_FILE_MARK = 0x1A;

// Set anew for each input before read_job runs, so that inside_text can measure a value against
// the text it came from.
const uint8_t *text_start = nullptr;
size_t text_size = 0;

bool inside_text(JobText value) {
    const uint8_t *first = reinterpret_cast<const uint8_t *>(value.text);
    // The length is tested before the subtraction, which would otherwise wrap. In a text of 10
    // bytes a value of 4 may start at offset 6 at most.
    return first >= text_start && value.length <= text_size &&
           static_cast<size_t>(first - text_start) <= text_size - value.length;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// A value as the rules leave it: in the text, not empty, no blank at either end, printable
// ASCII or tabs only.
void check_value(JobText value, const char *key) {
    // The order matters: null, empty and out-of-text values are caught before the first and last
    // characters are read.
    if (value.text == nullptr || value.length == 0 || !inside_text(value) ||
        is_blank(value.text[0]) || is_blank(value.text[value.length - 1])) {
        fuzz::violated(key);
    }
    for (uint16_t i = 0; i < value.length; ++i) {
        const char c = value.text[i];
        // Bytes from 0x80 up are refused whether char is signed or not: they are either below 0x20
        // as negative numbers or above 0x7E.
        if ((c < 0x20 || c > 0x7E) && c != '\t') {
            fuzz::violated(key);
        }
    }
}

// Each part between separators 8.3: so no root, no folder alone, no "." or "..".
bool is_8_3(const std::string &name) {
    size_t start = 0;
    while (true) {
        const size_t end = name.find_first_of("\\/", start);
        const std::string part = name.substr(start, end == std::string::npos ? end : end - start);
        const size_t dot = part.find('.');
        const std::string base = part.substr(0, dot);
        if (base.empty() || base.size() > NAME_BASE_MOST) {
            return false;
        }
        if (dot != std::string::npos) {
            const std::string extension = part.substr(dot + 1);
            if (extension.empty() || extension.size() > NAME_EXTENSION_MOST ||
                extension.find('.') != std::string::npos) {
                return false;
            }
        }
        if (end == std::string::npos) {
            return true;
        }
        start = end + 1;
    }
}

void check_name(JobText name, const char *key) {
    check_value(name, key);
    if (!is_8_3(std::string(name.text, name.length)) ||
        std::memchr(name.text, ':', name.length) != nullptr ||
        std::memchr(name.text, '*', name.length) != nullptr ||
        std::memchr(name.text, '?', name.length) != nullptr) {
        fuzz::violated(key);
    }
}

void check_machine_text(JobText text, const char *key) {
    check_value(text, key);
    if (std::memchr(text.text, ';', text.length) != nullptr) {
        fuzz::violated(key);
    }
}

// The digest's digits in the text, blanks allowed between them.
bool text_holds_hex(const uint8_t *data, size_t size, const Sha256Digest &digest) {
    char hex[SHA256_HEX_DIGITS + 1];
    sha256_to_hex(&digest, hex);
    for (size_t at = 0; at < size; ++at) {
        size_t i = 0;
        size_t from = at;
        while (i < SHA256_HEX_DIGITS && from < size) {
            if ((data[from] | 0x20) == static_cast<uint8_t>(hex[i])) {
                ++i;
            } else if (i == 0 || !is_blank(static_cast<char>(data[from]))) {
                break;
            }
            ++from;
        }
        if (i == SHA256_HEX_DIGITS) {
            return true;
        }
    }
    return false;
}

void check_accepted(const Job &job, const uint8_t *data, size_t size) {
    check_name(job.image, "an accepted job's image breaks the name rule");
    if (!text_holds_hex(data, size, job.sha256)) {
        fuzz::violated("an accepted job's SHA-256 is not in its text");
    }
    if (job.interface_option > JOB_INTERFACE_MOST) {
        fuzz::violated("an accepted job's interface is past 2");
    }
    if (job.maker.text != nullptr) {
        check_machine_text(job.maker, "an accepted job's maker breaks the text rule");
    }
    if (job.model_count > JOB_MODELS_MOST) {
        fuzz::violated("an accepted job has more than 8 models");
    }
    for (uint8_t i = 0; i < job.model_count; ++i) {
        check_machine_text(job.models[i], "an accepted job's model breaks the text rule");
    }
    for (JobText text : {job.maker, job.models[0]}) {
        if (text.text != nullptr && text.length > 64) {
            fuzz::violated("an accepted job names a machine text longer than SMBIOS gives");
        }
    }
    if (job.flash_size != 0 &&
        (job.flash_size % SIZE_GRAIN != 0 || job.flash_size > SIZE_LARGEST)) {
        fuzz::violated("an accepted job's flash size breaks the SIZE rule");
    }
    if (job.backup_auto && job.backup.text != nullptr) {
        fuzz::violated("an accepted job has both backup = auto and a backup name");
    }
    if (job.backup.text != nullptr) {
        check_name(job.backup, "an accepted job's backup breaks the name rule");
    }
    if (job.log.text != nullptr) {
        check_name(job.log, "an accepted job's log breaks the name rule");
    }
    if (job.confirm != JOB_CHOICE_UNSET && job.confirm != JOB_CHOICE_YES &&
        job.confirm != JOB_CHOICE_NO) {
        fuzz::violated("an accepted job's confirm is of no known kind");
    }
}

// The lines before an end-of-file mark, each ended by LF, CR LF or CR alone, or by the end.
uint16_t lines_of(const uint8_t *data, size_t size) {
    size_t end = 0;
    while (end < size && data[end] != END_OF_FILE_MARK) {
        ++end;
    }
    uint16_t lines = 0;
    for (size_t i = 0; i < end; ++i) {
        const bool cr_lf = data[i] == '\r' && i + 1 < end && data[i + 1] == '\n';
        if ((data[i] == '\n' || data[i] == '\r') && !cr_lf) {
            ++lines;
        } else if (i + 1 == end) {
            ++lines;
        }
    }
    return lines;
}

bool begins_as_utf16(const uint8_t *data, size_t size) {
    return size >= 2 &&
           ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
}

// Answers that no file is there, so the backup name built does not depend on what lies on the
// disk.
bool never_exists(const char *, void *) {
    return false;
}

// The names built beside a job into a buffer of exactly the room they need, and one byte less.
void build_names(const Job &job) {
    const char *const job_names[] = {"A:\\JOBS\\ROW.JOB", "/media/stick/row.job"};
    const size_t folders[] = {std::strlen("A:\\JOBS\\"), std::strlen("/media/stick/")};
    const NameStyle styles[] = {NAMES_DOS, NAMES_HOST};
    for (int s = 0; s < 2; ++s) {
        // Folder, name and the closing NUL: "A:\JOBS\" is 8 bytes, so an image name of 7 needs 16.
        const size_t room = folders[s] + job.image.length + 1;
        // A heap buffer of exactly this size lets ASan catch a write even one byte past it.
        std::vector<char> exact(room);
        if (!job_relative_name(job_names[s], styles[s], job.image, exact.data(),
                               static_cast<uint16_t>(room))) {
            fuzz::violated("a name that fits its buffer exactly was refused");
        }
        std::vector<char> short_by_one(room - 1);
        if (job_relative_name(job_names[s], styles[s], job.image, short_by_one.data(),
                              static_cast<uint16_t>(room - 1))) {
            fuzz::violated("a name one byte too long for its buffer was taken");
        }
    }
    // A JobText carries a length, so the name is copied to get a closing NUL. It then serves as an
    // arbitrary serial, maker and model text.
    std::string serial(job.image.text, job.image.length);
    std::vector<char> full(std::strlen("A:\\JOBS\\") + BACKUP_STEM_MOST + 5);
    if (job_auto_backup_name("A:\\JOBS\\ROW.JOB", NAMES_DOS, serial.c_str(), never_exists, nullptr,
                             full.data(), static_cast<uint16_t>(full.size())) != AUTO_BACKUP_OK) {
        fuzz::violated("an auto backup name did not fit the room its rule needs");
    }
    // The answer is not checked; the call is made so that the sanitizers see the comparison run on
    // arbitrary texts.
    job_accepts_machine(&job, serial.c_str(), serial.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > MAX_INPUT) {
        return -1;
    }
    text_start = data;
    text_size = size;
    Job job;
    uint16_t line = 0xFFFF;
    const JobRead result =
        read_job(reinterpret_cast<const char *>(data), static_cast<uint32_t>(size), &job, &line);
    const bool unicode = begins_as_utf16(data, size) ||
                         (size <= JOB_TEXT_MOST && std::memchr(data, 0, size) != nullptr);
    if ((result == JOB_READ_UNICODE) != unicode) {
        fuzz::violated("a job told as Unicode or not against its bytes");
    }
    if (result == JOB_READ_UNICODE) {
        if (line != 0) {
            fuzz::violated("a job saved as Unicode names a line");
        }
    } else if (result == JOB_READ_TOO_LONG) {
        if (size <= JOB_TEXT_MOST || line != 0) {
            fuzz::violated("a job of at most 4,096 bytes refused as too long");
        }
    } else if (size > JOB_TEXT_MOST) {
        fuzz::violated("a job of more than 4,096 bytes read");
    } else if (result == JOB_READ_LINE_NOT_VALID) {
        if (line == 0 || line > lines_of(data, size) + 1) {
            fuzz::violated("a refused job names a line it does not have");
        }
    } else if (result == JOB_READ_OK) {
        if (line != 0) {
            fuzz::violated("an accepted job names a line");
        }
        check_accepted(job, data, size);
        build_names(job);
    } else {
        fuzz::violated("a job read with a result of no known kind");
    }
    return 0;
}
