/*
 * Turns a job's text into a Job, then checks a machine against it and builds file names from it.
 * read_job settles the encoding and length, cuts the text into lines and gives each to take_line,
 * which splits key from value; take_value then hands the value to the parser for that key. A mask
 * of keys seen so far catches repeated and missing ones. Text values stay pointers into the
 * caller's text. The naming half joins a name to the job file's folder, and job_auto_backup_name
 * builds on that and on the stem made from a serial number.
 */
#include "job/job_file.h"

#include "job/size_text.h"

namespace {

const char LINE_FEED = '\n';
const char CARRIAGE_RETURN = '\r';
const char END_OF_FILE_MARK = 0x1A; // Ctrl-Z, which DOS editors and COPY may leave at the end
const char TAB = '\t';
const char COMMENT = ';';
const char EQUALS = '=';
const char PRINTABLE_FIRST = 0x20;
const char PRINTABLE_LAST = 0x7E;
const char ZERO_BYTE = '\0'; // in no ASCII text, in nearly every UTF-16 one
const char DOT = '.';
// A UTF-8 byte order mark, which some editors write in front of text saved as UTF-8.
const unsigned char UTF8_MARK[] = {0xEF, 0xBB, 0xBF};
// The byte order marks of UTF-16, little end first and big end first.
const unsigned char UTF16_MARKS[][2] = {{0xFF, 0xFE}, {0xFE, 0xFF}};
const uint8_t UTF16_MARK_BYTES = 2;
const uint8_t NAME_BASE_MOST = 8;
const uint8_t NAME_EXTENSION_MOST = 3;
const uint8_t MACHINE_TEXT_MOST = 64; // an SMBIOS string is never read longer
const uint8_t SIZE_TEXT_MOST = 31;
const uint8_t FLASH_ID_DIGITS_MOST = 2;
// Wildcards, redirections and a drive's colon; and ';', so that a comment after a name shows as
// a line that is not valid rather than as a file that is not there.
const char NOT_IN_A_NAME[] = "*?\"<>|:;";
// DOS opens these as devices whatever the extension, so a backup so named would go to a port.
const char *const DEVICE_NAMES[] = {"CON", "PRN", "AUX", "NUL"};
const char *const NUMBERED_DEVICES[] = {"COM", "LPT"};
const uint8_t NUMBERED_DEVICE_LENGTH = 4; // COM1
const char DEVICE_NUMBER_FIRST = '1';
const char DEVICE_NUMBER_LAST = '9';
const char DEVICE_STEM_PREFIX[] = "SN";

// A key's value is its index in KEY_NAMES and also its bit in the 16-bit masks, so there is room
// for 16 keys. KEY_COUNT must stay last.
enum JobKey {
    KEY_IMAGE,
    KEY_SHA256,
    KEY_INTERFACE,
    KEY_MAKER,
    KEY_MODEL,
    KEY_FLASH_ID,
    KEY_FLASH_SIZE,
    KEY_BACKUP,
    KEY_CHANGED_ONLY,
    KEY_LOG,
    KEY_CONFIRM,
    KEY_UPLOAD,
    KEY_SYSLOG,
    KEY_TIMEOUT,
    KEY_AGAIN,
    KEY_COUNT,
};

// In the order of JobKey: a name out of place would send its value to another key's parser.
const char *const KEY_NAMES[KEY_COUNT] = {
    "image",        "sha256", "interface", "maker",  "model",  "flash-id", "flash-size", "backup",
    "changed-only", "log",    "confirm",   "upload", "syslog", "timeout",  "again",
};

const uint16_t REQUIRED_KEYS = 1u << KEY_IMAGE | 1u << KEY_SHA256;
// The keys whose files a run over the network sends to its upload folder.
const uint16_t RESULT_KEYS = 1u << KEY_BACKUP | 1u << KEY_LOG;

const char HTTP_SCHEME[] = "http://";
const char SLASH = '/';
const char COLON = ':';
// A host's name or address, a folder's parts: what needs no escaping in a URL, so that the
// name a run sends its files under is the one the server stores.
const char URL_PUNCTUATION[] = "-._~";
const uint32_t PORT_LARGEST = 65535;
const uint8_t PORT_DIGITS_MOST = 5;
const uint8_t IPV4_PARTS = 4;
const uint8_t IPV4_PART_DIGITS_MOST = 3;
const uint16_t IPV4_PART_LARGEST = 255;
const uint8_t TIMEOUT_DIGITS_MOST = 3;

bool is_blank(char c) {
    return c == ' ' || c == TAB;
}

char lower_case(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char upper_case(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_letter_or_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Gives -1 for any other character, so the result must be tested before it is used as a digit.
int8_t hex_digit_value(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<int8_t>(c - '0');
    }
    c = lower_case(c);
    return c >= 'a' && c <= 'f' ? static_cast<int8_t>(c - 'a' + 10) : -1;
}

uint16_t text_length(const char *text) {
    uint16_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

// Moves the ends of a view and copies nothing. Text of blanks alone comes back with length 0.
JobText trimmed(const char *text, uint16_t length) {
    while (length > 0 && is_blank(*text)) {
        ++text;
        --length;
    }
    while (length > 0 && is_blank(text[length - 1])) {
        --length;
    }
    return JobText{text, length};
}

bool equal_ignoring_case(JobText first, JobText second) {
    if (first.length != second.length) {
        return false;
    }
    for (uint16_t i = 0; i < first.length; ++i) {
        if (lower_case(first.text[i]) != lower_case(second.text[i])) {
            return false;
        }
    }
    return true;
}

bool is_word(JobText value, const char *word) {
    return equal_ignoring_case(value, JobText{word, text_length(word)});
}

// Leaves *yes as it was when the value is neither word.
bool take_yes_no(JobText value, bool *yes) {
    if (is_word(value, "yes")) {
        *yes = true;
        return true;
    }
    if (is_word(value, "no")) {
        *yes = false;
        return true;
    }
    return false;
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_in(char c, const char *set) {
    for (; *set != '\0'; ++set) {
        if (c == *set) {
            return true;
        }
    }
    return false;
}

// A folder or the file of an 8.3 name: 1 to 8 characters, then optionally a dot and 1 to 3
// more; so "." and ".." are not one.
bool is_short_name_part(const char *part, uint16_t length) {
    // Ends as the length of the base: 3 for ROW.JOB, and the whole length when there is no dot.
    uint16_t dot = 0;
    while (dot < length && part[dot] != DOT) {
        ++dot;
    }
    // A base of 0 is also what an empty part has, so a leading, doubled or trailing separator is
    // refused here.
    if (dot == 0 || dot > NAME_BASE_MOST) {
        return false;
    }
    if (dot == length) {
        return true;
    }
    const uint16_t extension = static_cast<uint16_t>(length - dot - 1);
    if (extension == 0 || extension > NAME_EXTENSION_MOST) {
        return false;
    }
    // Catches a second dot that the length lets through: A.B.C has an extension of three
    // characters, "B.C".
    for (uint16_t i = static_cast<uint16_t>(dot + 1); i < length; ++i) {
        if (part[i] == DOT) {
            return false;
        }
    }
    return true;
}

// A file beside the job or below its folder (no drive, no root, no folder alone, no wildcard),
// each folder and the file an 8.3 name: DOS cuts a longer name without a word, and would open
// another file than the host or UEFI does.
bool is_relative_file_name(JobText value) {
    uint16_t part = 0;
    // Runs one past the last character, so that the last part is checked like those that end at a
    // separator. The end is tested first, so text[length] is never read. IMG\BIOS.ROM gives the
    // parts 0 to 3 and 4 to 12; an empty value gives one empty part and is refused.
    for (uint16_t i = 0; i <= value.length; ++i) {
        if (i == value.length || is_separator(value.text[i])) {
            if (!is_short_name_part(value.text + part, static_cast<uint16_t>(i - part))) {
                return false;
            }
            part = static_cast<uint16_t>(i + 1);
        } else if (is_in(value.text[i], NOT_IN_A_NAME)) {
            return false;
        }
    }
    return true;
}

bool take_interface(JobText value, uint8_t *option) {
    if (value.length != 1 || value.text[0] < '0' || value.text[0] > '0' + JOB_INTERFACE_MOST) {
        return false;
    }
    *option = static_cast<uint8_t>(value.text[0] - '0');
    return true;
}

// 0x and one or two hex digits, as /I shows the identity byte.
bool take_flash_id(JobText value, uint8_t *id) {
    if (value.length < 3 || value.length > 2 + FLASH_ID_DIGITS_MOST || value.text[0] != '0' ||
        lower_case(value.text[1]) != 'x') {
        return false;
    }
    // With two digits at most the shift loses no bits: 0x1F gives 1, then 1 * 16 + 15 = 31.
    uint8_t read = 0;
    for (uint16_t i = 2; i < value.length; ++i) {
        const int8_t digit = hex_digit_value(value.text[i]);
        if (digit < 0) {
            return false;
        }
        read = static_cast<uint8_t>(read << 4 | digit);
    }
    *id = read;
    return true;
}

bool take_flash_size(JobText value, uint32_t *bytes) {
    // Keeps the copy and its NUL within the array below.
    if (value.length > SIZE_TEXT_MOST) {
        return false;
    }
    // The value has no NUL of its own, as the job's text goes on behind it, so size_text_value
    // gets a terminated copy.
    char text[SIZE_TEXT_MOST + 1];
    for (uint16_t i = 0; i < value.length; ++i) {
        text[i] = value.text[i];
    }
    text[value.length] = '\0';
    return size_text_value(text, bytes);
}

// Blanks between the digits are left out: some tools print the digest in pairs.
bool take_sha256(JobText value, Sha256Digest *digest) {
    char digits[SHA256_HEX_DIGITS];
    uint8_t count = 0;
    for (uint16_t i = 0; i < value.length; ++i) {
        if (is_blank(value.text[i])) {
            continue;
        }
        // Tested before the store, so a digit too many is refused instead of written past the
        // array. Too few are passed on with their count.
        if (count == SHA256_HEX_DIGITS) {
            return false;
        }
        digits[count++] = value.text[i];
    }
    return sha256_from_hex(digits, count, digest);
}

bool take_machine_text(JobText value, JobText *into) {
    if (value.length > MACHINE_TEXT_MOST) {
        return false; // could never equal what the machine names
    }
    for (uint16_t i = 0; i < value.length; ++i) {
        if (value.text[i] == COMMENT) {
            return false; // a comment after the value, which would be taken as part of it
        }
    }
    *into = value;
    return true;
}

bool take_name(JobText value, JobText *into) {
    if (!is_relative_file_name(value)) {
        return false;
    }
    *into = value;
    return true;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Neither '/' nor ':' is among these, so a run of them ends where a host or a folder's part does;
// '%', '?' and '#' make an upload URL not valid.
bool is_url_character(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           is_in(c, URL_PUNCTUATION);
}

// Decimal digits from *at up to the first other character, at least one and at most most_digits;
// false past largest.
bool take_number(JobText value, uint16_t *at, uint8_t most_digits, uint32_t largest,
                 uint32_t *number) {
    // The digit limit keeps this from overflowing: callers allow at most five digits, so 99999 is
    // the most it reaches before it is compared with largest.
    uint32_t read = 0;
    uint8_t digits = 0;
    // Leaves *at on the first character that is not a digit; the caller must check what stands
    // there. Leading zeros count as digits.
    for (; *at < value.length && is_digit(value.text[*at]); ++*at) {
        if (++digits > most_digits) {
            return false;
        }
        read = read * 10 + static_cast<uint32_t>(value.text[*at] - '0');
    }
    *number = read;
    return digits > 0 && read <= largest;
}

// http://HOST[:PORT]/FOLDER/: a folder, never a file, and no "." or ".." in it, so the names
// made in it stay there.
bool take_upload(JobText value, JobText *into) {
    // sizeof counts the NUL, hence the 1 less: 7 characters.
    const uint16_t scheme = sizeof HTTP_SCHEME - 1;
    // The length tests come first because the later ones read the first 7 characters and the last
    // one. That last character must be a slash, so the loop over the folder's parts below closes
    // every part.
    if (value.length > JOB_UPLOAD_MOST || value.length <= scheme ||
        !equal_ignoring_case(JobText{value.text, scheme}, JobText{HTTP_SCHEME, scheme}) ||
        value.text[value.length - 1] != SLASH) {
        return false;
    }
    uint16_t at = scheme;
    const uint16_t host = at;
    while (at < value.length && is_url_character(value.text[at])) {
        ++at;
    }
    if (at == host || at == value.length) {
        return false;
    }
    if (value.text[at] == COLON) {
        ++at;
        uint32_t port = 0;
        if (!take_number(value, &at, PORT_DIGITS_MOST, PORT_LARGEST, &port) || port == 0) {
            return false;
        }
    }
    if (at == value.length || value.text[at] != SLASH) {
        return false;
    }
    for (uint16_t part = ++at; at < value.length; ++at) {
        if (value.text[at] == SLASH) {
            const JobText named = {value.text + part, static_cast<uint16_t>(at - part)};
            if (named.length == 0 || is_word(named, ".") || is_word(named, "..")) {
                return false;
            }
            part = static_cast<uint16_t>(at + 1);
        } else if (!is_url_character(value.text[at])) {
            return false;
        }
    }
    *into = value;
    return true;
}

bool take_ipv4(JobText value, uint8_t address[JOB_IPV4_BYTES]) {
    uint16_t at = 0;
    for (uint8_t part = 0; part < IPV4_PARTS; ++part) {
        // Parts after the first need a dot in front, which at++ steps over; the end is tested
        // before the character is read.
        if (part > 0 && (at == value.length || value.text[at++] != DOT)) {
            return false;
        }
        uint32_t number = 0;
        if (!take_number(value, &at, IPV4_PART_DIGITS_MOST, IPV4_PART_LARGEST, &number)) {
            return false;
        }
        // Written part by part, so a refused value may leave the first bytes changed; has_syslog
        // is then false.
        address[part] = static_cast<uint8_t>(number);
    }
    // Refuses anything behind the fourth number, such as a fifth part or a port.
    return at == value.length;
}

bool take_timeout(JobText value, uint16_t *seconds) {
    uint16_t at = 0;
    uint32_t number = 0;
    // Zero is refused because a timeout_s of 0 means that the job gave none.
    if (!take_number(value, &at, TIMEOUT_DIGITS_MOST, JOB_TIMEOUT_MOST_S, &number) ||
        at != value.length || number == 0) {
        return false;
    }
    *seconds = static_cast<uint16_t>(number);
    return true;
}

// Stores the value in the key's field, or returns false when it breaks the key's rule. A false
// result may leave the field partly set, which is why a job is not to be used after a failed read.
bool take_value(JobKey key, JobText value, Job *job) {
    switch (key) {
    case KEY_IMAGE:
        return take_name(value, &job->image);
    case KEY_SHA256:
        return take_sha256(value, &job->sha256);
    case KEY_INTERFACE:
        return take_interface(value, &job->interface_option);
    case KEY_MAKER:
        return take_machine_text(value, &job->maker);
    case KEY_MODEL:
        // The count is tested before it is used as an index, so a model past JOB_MODELS_MOST makes
        // its line not valid instead of writing past the array.
        return job->model_count < JOB_MODELS_MOST &&
               take_machine_text(value, &job->models[job->model_count++]);
    case KEY_FLASH_ID:
        // Kept beside the byte because 0x00 is a value a job can give, so 0 cannot mean "not
        // given".
        job->has_flash_id = take_flash_id(value, &job->flash_id);
        return job->has_flash_id;
    case KEY_FLASH_SIZE:
        return take_flash_size(value, &job->flash_size);
    case KEY_BACKUP:
        // Tested first, because "auto" would also pass as an 8.3 name. For auto, job->backup stays
        // null.
        job->backup_auto = is_word(value, "auto");
        return job->backup_auto || take_name(value, &job->backup);
    case KEY_CHANGED_ONLY:
        return take_yes_no(value, &job->changed_only);
    case KEY_LOG:
        return take_name(value, &job->log);
    case KEY_CONFIRM: {
        bool yes = false;
        if (!take_yes_no(value, &yes)) {
            return false;
        }
        // Three states, so that a caller can tell "confirm = no" from a job that leaves the key
        // out.
        job->confirm = yes ? JOB_CHOICE_YES : JOB_CHOICE_NO;
        return true;
    }
    case KEY_UPLOAD:
        return take_upload(value, &job->upload);
    case KEY_SYSLOG:
        job->has_syslog = take_ipv4(value, job->syslog);
        return job->has_syslog;
    case KEY_TIMEOUT:
        return take_timeout(value, &job->timeout_s);
    case KEY_AGAIN:
        return take_yes_no(value, &job->again);
    case KEY_COUNT:
        break;
    }
    return false;
}

bool find_key(JobText name, JobKey *key) {
    // KEY_COUNT is the bound and no key, so take_value never gets it from here.
    for (uint8_t k = 0; k < KEY_COUNT; ++k) {
        if (is_word(name, KEY_NAMES[k])) {
            *key = static_cast<JobKey>(k);
            return true;
        }
    }
    return false;
}

bool has_only_text_characters(const char *text, uint16_t length) {
    for (uint16_t i = 0; i < length; ++i) {
        // Bytes from 0x80 up are refused whether char is signed (they are below the first) or
        // unsigned (above the last).
        if ((text[i] < PRINTABLE_FIRST || text[i] > PRINTABLE_LAST) && text[i] != TAB) {
            return false;
        }
    }
    return true;
}

// One line without its line end; *seen holds a bit for each key given so far.
bool take_line(const char *text, uint16_t length, Job *job, uint16_t *seen) {
    // Looks at the whole line before comments are told apart, so a comment with an accented letter
    // is not valid either.
    if (!has_only_text_characters(text, length)) {
        return false;
    }
    const JobText line = trimmed(text, length);
    if (line.length == 0 || line.text[0] == COMMENT) {
        return true;
    }
    uint16_t equals = 0;
    // Stops at the first '='; any later one belongs to the value.
    while (equals < line.length && line.text[equals] != EQUALS) {
        ++equals;
    }
    if (equals == line.length) {
        return false;
    }
    const JobText name = trimmed(line.text, equals);
    const JobText value =
        trimmed(line.text + equals + 1, static_cast<uint16_t>(line.length - equals - 1));
    JobKey key;
    // An empty value is refused here for all keys; take_machine_text, for one, would accept it.
    if (value.length == 0 || !find_key(name, &key)) {
        return false;
    }
    const uint16_t bit = static_cast<uint16_t>(1u << key);
    // A second line for a key is refused, also when it gives the same value. Only model may
    // repeat, each line adding one more.
    if ((*seen & bit) != 0 && key != KEY_MODEL) {
        return false;
    }
    *seen = static_cast<uint16_t>(*seen | bit);
    return take_value(key, value, job);
}

bool begins_with(const char *text, uint32_t length, const unsigned char *mark, uint8_t size) {
    if (length < size) {
        return false;
    }
    for (uint8_t i = 0; i < size; ++i) {
        // The cast matters where char is signed: the byte 0xFF would be -1 there and never equal
        // the mark's 255.
        if (static_cast<unsigned char>(text[i]) != mark[i]) {
            return false;
        }
    }
    return true;
}

bool begins_as_utf16(const char *text, uint32_t length) {
    for (const unsigned char *mark : UTF16_MARKS) {
        if (begins_with(text, length, mark, UTF16_MARK_BYTES)) {
            return true;
        }
    }
    return false;
}

bool holds_zero_byte(const char *text, uint16_t length) {
    for (uint16_t i = 0; i < length; ++i) {
        if (text[i] == ZERO_BYTE) {
            return true;
        }
    }
    return false;
}

// The text from start up to a DOS end-of-file mark.
uint16_t text_before_end_mark(const char *text, uint16_t start, uint16_t length) {
    // The first mark counts wherever it stands, even within a line or a comment; what follows it
    // is not parsed.
    for (uint16_t i = start; i < length; ++i) {
        if (text[i] == END_OF_FILE_MARK) {
            return i;
        }
    }
    return length;
}

// Where the job file's folder ends in its name: just past its last separator.
uint16_t folder_length(const char *job_name, NameStyle style) {
    // Stays 0 when the name has no separator. In DOS style A:\JOBS\ROW.JOB gives 8 and A:ROW.JOB
    // gives 2, so the separator itself belongs to the folder.
    uint16_t folder = 0;
    for (uint16_t i = 0; job_name[i] != '\0'; ++i) {
        const char c = job_name[i];
        if (c == '/' || (style == NAMES_DOS && (c == '\\' || c == ':'))) {
            folder = static_cast<uint16_t>(i + 1);
        }
    }
    return folder;
}

char style_separator(NameStyle style) {
    return style == NAMES_DOS ? '\\' : '/';
}

bool texts_equal(const char *first, const char *second) {
    while (*first != '\0' && *first == *second) {
        ++first;
        ++second;
    }
    // Equal only when both texts ended together; where one is the start of the other, a NUL meets
    // a character here.
    return *first == *second;
}

// The stem is in upper case already.
bool is_device_name(const char *stem) {
    for (const char *device : DEVICE_NAMES) {
        if (texts_equal(stem, device)) {
            return true;
        }
    }
    // Also guards the read of the fourth character. COM10 has five characters and is no device by
    // this rule.
    if (text_length(stem) != NUMBERED_DEVICE_LENGTH) {
        return false;
    }
    const char number = stem[NUMBERED_DEVICE_LENGTH - 1];
    for (const char *device : NUMBERED_DEVICES) {
        bool same = true;
        // Compares the three letters only; the digit is tested apart, so COM0 is not taken for a
        // device.
        for (uint8_t i = 0; i + 1 < NUMBERED_DEVICE_LENGTH; ++i) {
            same = same && stem[i] == device[i];
        }
        if (same && number >= DEVICE_NUMBER_FIRST && number <= DEVICE_NUMBER_LAST) {
            return true;
        }
    }
    return false;
}

// A device name is never longer than a numbered one, so the prefix always fits.
static_assert(sizeof DEVICE_STEM_PREFIX - 1 + NUMBERED_DEVICE_LENGTH <= BACKUP_STEM_MOST,
              "a device stem's prefix is never cut");

void put_before_stem(const char *prefix, char stem[BACKUP_STEM_MOST + 1]) {
    const uint16_t added = text_length(prefix);
    // Moves from the end back, because the old and new places overlap: going forward would
    // overwrite characters not yet moved. For COM1 the NUL goes from 4 to 6 first, then the
    // letters, and SN fills 0 and 1. The caller must know that the longer stem fits.
    for (uint16_t i = static_cast<uint16_t>(text_length(stem) + 1); i > 0; --i) {
        stem[i - 1 + added] = stem[i - 1]; // its NUL too
    }
    for (uint16_t i = 0; i < added; ++i) {
        stem[i] = prefix[i];
    }
}

} // namespace

// The three refusals before the first line is parsed leave *job untouched. After them it is reset,
// so a key the job does not give reads as zero, null or false, and then it is filled line by line
// until the first line that is not valid.
JobRead read_job(const char *text, uint32_t length, Job *job, uint16_t *line) {
    *line = 0;
    // Before the length: a UTF-16 job is twice the size, and cutting it would not mend it.
    if (begins_as_utf16(text, length)) {
        return JOB_READ_UNICODE;
    }
    // From here on the length is at most 4096, so the casts to 16 bits below lose nothing.
    if (length > JOB_TEXT_MOST) {
        return JOB_READ_TOO_LONG;
    }
    // Catches UTF-16 without a mark, where each ASCII character brings a zero byte. It looks at
    // all length bytes, also those past a Ctrl-Z.
    if (holds_zero_byte(text, static_cast<uint16_t>(length))) {
        return JOB_READ_UNICODE;
    }
    *job = Job();
    const uint16_t start =
        begins_with(text, length, UTF8_MARK, sizeof UTF8_MARK) ? sizeof UTF8_MARK : 0;
    const uint16_t end = text_before_end_mark(text, start, static_cast<uint16_t>(length));
    uint16_t seen = 0;
    uint16_t number = 0;
    // Each turn takes one line and its line end, so a line end at the very end of the text does
    // not count as one more line.
    for (uint16_t at = start; at < end;) {
        ++number;
        uint16_t line_end = at;
        while (line_end < end && text[line_end] != LINE_FEED && text[line_end] != CARRIAGE_RETURN) {
            ++line_end;
        }
        const uint16_t seen_before = seen;
        if (!take_line(text + at, static_cast<uint16_t>(line_end - at), job, &seen)) {
            *line = number;
            return JOB_READ_LINE_NOT_VALID;
        }
        // The bits new in this line are seen without seen_before. The first backup or log line
        // sets results_line, and a later one leaves it alone.
        if (job->results_line == 0 && (seen & ~seen_before & RESULT_KEYS) != 0) {
            job->results_line = number;
        }
        at = line_end;
        if (at < end) {
            const bool cr_lf =
                text[at] == CARRIAGE_RETURN && at + 1 < end && text[at + 1] == LINE_FEED;
            at = static_cast<uint16_t>(at + (cr_lf ? 2 : 1));
        }
    }
    if ((seen & REQUIRED_KEYS) != REQUIRED_KEYS) {
        *line = static_cast<uint16_t>(number + 1);
        return JOB_READ_LINE_NOT_VALID;
    }
    return JOB_READ_OK;
}

// machine is read up to its NUL and so must not be null.
bool job_text_matches(JobText wanted, const char *machine) {
    return equal_ignoring_case(trimmed(wanted.text, wanted.length),
                               trimmed(machine, text_length(machine)));
}

bool job_names_a_machine(const Job *job) {
    return job->maker.text != nullptr || job->model_count > 0;
}

bool job_accepts_machine(const Job *job, const char *maker, const char *product) {
    // The maker is compared only when the job gives one, so the machine's maker is not read
    // otherwise.
    if (job->maker.text != nullptr && !job_text_matches(job->maker, maker)) {
        return false;
    }
    // Without models the maker alone decides, and a job that names neither accepts any machine.
    // With models, one match is enough.
    if (job->model_count == 0) {
        return true;
    }
    for (uint8_t i = 0; i < job->model_count; ++i) {
        if (job_text_matches(job->models[i], product)) {
            return true;
        }
    }
    return false;
}

bool job_relative_name(const char *job_name, NameStyle style, JobText name, char *full,
                       uint16_t size) {
    // With no room at all, not even the NUL of an empty name could be written.
    if (size == 0) {
        return false;
    }
    // Before the length test, so that a name that does not fit leaves an empty text behind.
    full[0] = '\0';
    const uint16_t folder = folder_length(job_name, style);
    // Added in 32 bits so that the sum cannot wrap. Equal to size is already too long, as the NUL
    // needs a byte: a folder of 8 and a name of 8 need a size of 17.
    if (static_cast<uint32_t>(folder) + name.length >= size) {
        return false;
    }
    for (uint16_t i = 0; i < folder; ++i) {
        full[i] = job_name[i];
    }
    for (uint16_t i = 0; i < name.length; ++i) {
        const char c = name.text[i];
        // Only the job's own name gets the style's separators; the folder above is copied as the
        // tool was given it.
        full[folder + i] = is_separator(c) ? style_separator(style) : c;
    }
    full[folder + name.length] = '\0';
    return true;
}

void job_backup_stem(const char *serial, char stem[BACKUP_STEM_MOST + 1]) {
    // Counts first, so that the second pass knows how many characters to skip to keep the last
    // eight.
    uint16_t count = 0;
    for (const char *c = serial; *c != '\0'; ++c) {
        count = static_cast<uint16_t>(count + (is_letter_or_digit(*c) ? 1 : 0));
    }
    if (count == 0) {
        const char none[] = "NOSERIAL";
        // NOSERIAL is exactly BACKUP_STEM_MOST letters, so <= copies its NUL as well; another word
        // here must have that length too.
        for (uint8_t i = 0; i <= BACKUP_STEM_MOST; ++i) {
            stem[i] = none[i];
        }
        return;
    }
    // PF-12AB34CD9 has 11 letters and digits, so 3 are skipped and the stem is 2AB34CD9.
    uint16_t skip = count > BACKUP_STEM_MOST ? static_cast<uint16_t>(count - BACKUP_STEM_MOST) : 0;
    uint8_t kept = 0;
    for (const char *c = serial; *c != '\0'; ++c) {
        if (!is_letter_or_digit(*c)) {
            continue;
        }
        if (skip > 0) {
            --skip;
        } else {
            stem[kept++] = upper_case(*c);
        }
    }
    stem[kept] = '\0';
    // Only now, as the comparison needs the finished stem in upper case. A serial number of
    // "com-1" gives COM1 and ends as SNCOM1.
    if (is_device_name(stem)) {
        put_before_stem(DEVICE_STEM_PREFIX, stem);
    }
}

AutoBackup job_auto_backup_name(const char *job_name, NameStyle style, const char *serial,
                                FileExists exists, void *context, char *full, uint16_t size) {
    // Room for 8 characters of stem, the dot, B, two digits and the NUL: 13.
    char name[BACKUP_STEM_MOST + 5]; // STEM.Bnn
    job_backup_stem(serial, name);
    uint8_t at = static_cast<uint8_t>(text_length(name));
    name[at++] = '.';
    name[at++] = 'B';
    // The places of the two digits, the only characters that change from one try to the next; at
    // ends as the name's length.
    const uint8_t tens = at++;
    const uint8_t ones = at++;
    name[at] = '\0';
    for (uint8_t number = 0; number < BACKUP_NUMBERS; ++number) {
        name[tens] = static_cast<char>('0' + number / 10);
        name[ones] = static_cast<char>('0' + number % 10);
        // The length is the same for all numbers, so a name too long is found at the first try,
        // before exists is asked.
        if (!job_relative_name(job_name, style, JobText{name, at}, full, size)) {
            return AUTO_BACKUP_TOO_LONG;
        }
        // Nothing is created here: the name is free only as of this question, and the caller has
        // yet to make the file.
        if (!exists(full, context)) {
            return AUTO_BACKUP_OK;
        }
    }
    // Otherwise full would still hold the B99 name, which is taken, and could pass for a free one.
    full[0] = '\0';
    return AUTO_BACKUP_ALL_TAKEN;
}

uint8_t job_key_count(void) {
    return KEY_COUNT;
}

const char *job_key_name(uint8_t index) {
    return index < KEY_COUNT ? KEY_NAMES[index] : nullptr;
}
