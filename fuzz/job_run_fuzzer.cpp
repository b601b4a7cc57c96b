// A whole job run (/J) on the simulated PC, its record included. From the input: a small flash,
// an image of up to three blocks, a job (mostly a valid core of image and sha256, with lines of
// the parser's own keys and fuzzed values, comments, blank lines, mixed line ends, now and then a
// byte order mark or a zero byte), the machine's SMBIOS (serials that name no unit among them),
// an earlier log (records, the last perhaps cut without its result and naming a backup that is
// there, with or without its SHA-256), a log named by the job or by /L, the keys for the
// confirmation, and faults (corrupt, power-cut, image-changes, write-error, little room on the
// disk); all through morvi-sim's own option parser. Whatever the run does: its status is one a
// job run has; after 1, 2 and 6 nothing was erased or programmed; the image, the job and every
// earlier backup are as they were; a log that held no record is as it was, and any other log
// keeps what it held and gains at most one record of ASCII lines ending in CR LF, which begins
// with its "=== morvi " line and, but after a power cut, ends with its result and the status.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver/machine.h"
#include "fuzz/port_watch.h"
#include "fuzz/run_checks.h"
#include "fuzz/sim_harness.h"
#include "fuzz/work_folder.h"
#include "job/job_file.h"
#include "job/sha256.h"
#include "platform/sim/sim_run.h"
#include "sim/ec_interface.h"
#include "sim/fault.h"
#include "sim/host_file.h"
#include "sim/machine.h"
#include "sim/options.h"

namespace {

const uint32_t BLOCK = 65536;
const uint32_t HALF = BLOCK / 2;
const uint32_t MAX_IMAGE_BLOCKS = 3;
// Mostly room for every image; a smaller flash wraps the image's blocks onto each other.
const uint32_t FLASH_SIZES[] = {4 * BLOCK, 4 * BLOCK, 3 * BLOCK, 2 * BLOCK, BLOCK, HALF};
const uint32_t MAX_ERASE_LATENCY = 3;
const int MAX_FAULTS = 2;
const uint32_t CORRUPT_COUNTS[] = {1, 10, 20};
const uint32_t MAX_EXTRA_LINES = 4;
const size_t MAX_JUNK = 24;
const size_t MAX_EARLIER_RECORDS = 3;
const size_t MAX_KEYS = 3;
// What the room check asks for the record on the log's disk.
const uint64_t RECORD_ROOM = 65536;
// Far more than one record takes: a disk with less room may cut the record anywhere.
const uint64_t RECORD_MOST = 4096;

const char IMAGE_NAME[] = "IMAGE.BIN";
const char JOB_NAME[] = "RUN.JOB";
const char LOG_NAME[] = "RUN.LOG";
const char BACKUP_NAME[] = "OLD.BIN";
const char SUBFOLDER[] = "JOBS/";
const char NO_SERIAL_STEM[] = "NOSERIAL";
const char FIRST_BACKUP_EXTENSION[] = ".B00";
const char RECORD_START[] = "=== morvi ";
const char RESULT_START[] = "result: ";
const char UTF8_MARK[] = "\xEF\xBB\xBF";
const char UTF16_MARK[] = "\xFF\xFE";
const char DOS_END_OF_FILE[] = "\x1A";

const int EXIT_USAGE = 1;
const int EXIT_NOTHING_SENT = 2;
const int EXIT_NOT_THE_JOBS_EC = 6;
const int EXIT_STATUSES[] = {0, 1, 2, 3, 5, 6, sim::EXIT_NO_KEY_LEFT, sim::EXIT_POWER_CUT};
// The statuses whose runs check_run's rules fit as they stand: exit 2 may follow an EC session
// that erased nothing, and 6 is not among its statuses.
const int GENERAL_RULE_STATUSES[] = {0, 1, 3, 5};

const char *const MAKERS[] = {"ACME", "Lenovo", "", "Acme Computer  ", "DELL Inc."};
const char *const MODELS[] = {"X1", "20XW00ABUS", "", "T480 ", "Mini;PC"};
const char *const PLACEHOLDER_SERIALS[] = {"To Be Filled By O.E.M.",
                                           "Default string",
                                           "System Serial Number",
                                           "Not Specified",
                                           "N/A",
                                           "None",
                                           "OEM",
                                           "0",
                                           "0000",
                                           "123456789",
                                           "",
                                           "   ",
                                           "to be filled by o.e.m."};
const char *const SERIALS[] = {"PF12345A", "pf-12 34",         "SN1",           "CON",
                               "LPT1",     "ABCDEFGHIJ123456", "12-34-56-78-90"};
const char *const UUIDS[] = {"4C4C4544004239108056B4C04F4A3132", "00000000000000000000000000000000",
                             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                             "4C4C4544-0042-3910-8056-B4C04F4A3132"};
const char *const FLASH_SIZE_TEXTS[] = {"64K", "128K", "256K", "1M", "65536", "100", "16M", "0"};
const char *const YES_NO[] = {"yes", "no", "YES", "No", "maybe"};
const char *const CONFIRM_KEYS[] = {"y", "Y", "n", "N", "\\e", "\\r", "x", " "};
// A folder that does not exist is last: the backup cannot be created there.
const char *const BACKUP_VALUES[] = {"auto", BACKUP_NAME, LOG_NAME, IMAGE_NAME, "NONE/OLD.BIN"};
const char *const LINE_ENDS[] = {"\r\n", "\n", "\r"};
const char *const COMMENTS[] = {"; written for the row", "   ;", ";image = OTHER.BIN"};
const char *const NOT_A_RECORD[] = {"unit 17: keyboard dead\r\n", "=== morvo 1.0.0\r\n",
                                    "=== MORVI 1.0.0\r\n"};

std::string to_hex(const Sha256Digest &digest) {
    char hex[SHA256_HEX_DIGITS + 1];
    sha256_to_hex(&digest, hex);
    return hex;
}

std::string sha256_hex(const std::vector<uint8_t> &bytes) {
    Sha256 hash;
    sha256_init(&hash);
    sha256_update(&hash, bytes.data(), bytes.size());
    Sha256Digest digest;
    sha256_final(&hash, &digest);
    return to_hex(digest);
}

std::vector<uint8_t> image_of(FuzzedDataProvider &in) {
    // Weighted to one block: every block costs a flash through the ports.
    const uint32_t ONE_BLOCK_CHOICES = 4;
    const uint32_t choice =
        in.ConsumeIntegralInRange<uint32_t>(0, ONE_BLOCK_CHOICES + MAX_IMAGE_BLOCKS - 1);
    const uint32_t blocks = choice == 0                   ? 0
                            : choice <= ONE_BLOCK_CHOICES ? 1
                                                          : choice - ONE_BLOCK_CHOICES + 1;
    size_t size = 0;
    if (blocks == 0) {
        size = in.ConsumeIntegralInRange<size_t>(0, 3);
    } else if (blocks == 1) {
        size = in.ConsumeIntegralInRange<size_t>(4, BLOCK + HALF - 1);
    } else {
        size = in.ConsumeIntegralInRange<size_t>((blocks - 1) * BLOCK + HALF,
                                                 blocks * BLOCK + HALF - 1);
    }
    std::vector<uint8_t> image(size);
    for (size_t start = 0; start < image.size(); start += BLOCK) {
        fuzz::fill_block(in, image.data() + start, std::min<size_t>(BLOCK, image.size() - start));
    }
    return image;
}

// A file the run must leave exactly as it was.
struct KeptFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

enum class LogNamed { None, ByJob, Typed, Both };

struct Plan {
    std::vector<std::string> options;   // morvi-sim's
    std::vector<std::string> arguments; // the tool's, program name first
    std::string folder;                 // the job's, where its names are taken from
    std::vector<uint8_t> image;
    std::string image_hex;
    std::vector<uint8_t> job;
    sim::SmbiosStrings smbios;
    uint8_t flash_id = 0;
    LogNamed log_named = LogNamed::None;
    std::string typed_log; // the /L name as typed
    std::optional<std::vector<uint8_t>> log_before;
    std::vector<KeptFile> backups_before;
    bool disk_short = false;    // the record may be cut by a full disk
    bool image_changes = false; // an image-changes fault
    bool redirected = false;
};

void add(std::vector<std::string> &options, const std::string &name, const std::string &value) {
    options.push_back(name);
    options.push_back(value);
}

std::string hex_byte(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

void machine_options(FuzzedDataProvider &in, Plan &plan) {
    add(plan.options, "--flash-size", std::to_string(in.PickValueInArray(FLASH_SIZES)));
    const uint8_t ids[] = {0xEF, 0xBF, in.ConsumeIntegral<uint8_t>()};
    plan.flash_id = in.PickValueInArray(ids);
    add(plan.options, "--flash-id", std::to_string(plan.flash_id));
    // Rarely at a pair the job's interface does not name.
    const int pair = in.ConsumeIntegralInRange(0, 7) == 7 ? in.ConsumeIntegralInRange(1, 2) : 0;
    add(plan.options, "--ec-pair", std::to_string(pair));
    add(plan.options, "--ec-latency", "0");
    add(plan.options, "--erase-latency",
        std::to_string(in.ConsumeIntegralInRange<uint32_t>(0, MAX_ERASE_LATENCY)));
}

void smbios_options(FuzzedDataProvider &in, Plan &plan) {
    if (in.ConsumeIntegralInRange(0, 5) == 5) {
        add(plan.options, "--smbios", "none");
        return;
    }
    sim::SmbiosStrings &smbios = plan.smbios;
    smbios.present = true;
    smbios.manufacturer = in.PickValueInArray(MAKERS);
    smbios.product = in.PickValueInArray(MODELS);
    // A model with ';' cannot be named by a job; the SMBIOS field may hold one all the same.
    smbios.serial =
        in.ConsumeBool() ? in.PickValueInArray(PLACEHOLDER_SERIALS) : in.PickValueInArray(SERIALS);
    std::string text = smbios.manufacturer + ":" + smbios.product + ":" + smbios.serial;
    if (in.ConsumeBool()) {
        std::string uuid = in.PickValueInArray(UUIDS);
        text += ":" + uuid;
        uuid.erase(std::remove(uuid.begin(), uuid.end(), '-'), uuid.end());
        smbios.uuid = uuid;
    }
    add(plan.options, "--smbios", text);
}

std::string trimmed_end(std::string text) {
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

std::string shown(const std::string &text) {
    const std::string kept = trimmed_end(text);
    return kept.empty() ? "(none)" : kept;
}

// The machine as its record's line names it, so that an earlier record can be of this unit.
std::string machine_text(const Plan &plan) {
    const sim::SmbiosStrings &smbios = plan.smbios;
    if (!smbios.present) {
        return "unknown (no SMBIOS)";
    }
    const std::string serial = trimmed_end(smbios.serial);
    const bool no_unit = serial_names_no_unit(serial.c_str());
    std::string text = shown(smbios.manufacturer) + " " + shown(smbios.product) + " serial " +
                       (no_unit ? "(none)" : serial);
    const bool uuid_usable = !smbios.uuid.empty() &&
                             smbios.uuid.find_first_not_of('0') != std::string::npos &&
                             smbios.uuid.find_first_not_of('F') != std::string::npos;
    if (no_unit && uuid_usable) {
        text += " uuid " + smbios.uuid;
    }
    return text;
}

// Where backup = auto would start, so that an earlier backup may stand in its way.
std::string auto_backup_guess(const Plan &plan) {
    const sim::SmbiosStrings &smbios = plan.smbios;
    if (!smbios.present || serial_names_no_unit(trimmed_end(smbios.serial).c_str())) {
        return NO_SERIAL_STEM + std::string(FIRST_BACKUP_EXTENSION);
    }
    char stem[BACKUP_STEM_MOST + 1];
    job_backup_stem(smbios.serial.c_str(), stem);
    return stem + std::string(FIRST_BACKUP_EXTENSION);
}

// A record's image or backup line.
std::string file_line(const char *label, const std::string &name, size_t size,
                      const std::string &hex) {
    return std::string(label) + ": " + name + " " + std::to_string(size) + " bytes sha256 " + hex +
           "\r\n";
}

// One earlier record in the tool's own form; the last may be cut, without its result.
std::string earlier_record(FuzzedDataProvider &in, Plan &plan, size_t index, bool last) {
    std::string text = "=== morvi 1.2.0 2025-12-2" + std::to_string(index) + " 10:0" +
                       std::to_string(in.ConsumeIntegralInRange(0, 9)) + ":00\r\n";
    text += "command: /J:" + plan.folder + JOB_NAME + "\r\n";
    text +=
        "machine: " + (in.ConsumeBool() ? machine_text(plan) : std::string("ACME X9 serial Q1")) +
        "\r\n";
    const std::string hex = in.ConsumeIntegralInRange(0, 3) != 3
                                ? plan.image_hex
                                : sha256_hex(std::vector<uint8_t>(1, uint8_t(index)));
    text += file_line("image", plan.folder + IMAGE_NAME, plan.image.size(), hex);
    const bool cut = last && in.ConsumeBool();
    if (in.ConsumeIntegralInRange(0, 2) == 2) {
        const std::string name =
            plan.folder + (in.ConsumeBool() ? BACKUP_NAME : auto_backup_guess(plan));
        const uint32_t blocks = std::max<uint32_t>(fuzz::blocks_written(plan.image.size()), 1);
        // Now and then too short to stand for this image; never empty, so never a log.
        const uint32_t size =
            in.ConsumeIntegralInRange<uint32_t>(0, 7) == 7 ? blocks * BLOCK - HALF : blocks * BLOCK;
        std::vector<uint8_t> bytes(size);
        fuzz::fill_block(in, bytes.data(), bytes.size());
        const bool matches = in.ConsumeIntegralInRange(0, 3) != 3;
        const std::string backup_hex = matches ? sha256_hex(bytes) : plan.image_hex;
        text += file_line("backup", name, bytes.size(), backup_hex);
        const bool there = in.ConsumeIntegralInRange(0, 4) != 4 &&
                           std::none_of(plan.backups_before.begin(), plan.backups_before.end(),
                                        [&](const KeptFile &file) { return file.path == name; });
        if (there) {
            plan.backups_before.push_back(KeptFile{name, bytes});
        }
    }
    if (cut) {
        // Sometimes inside a line, as a power cut may leave a disk without a flush.
        if (in.ConsumeBool()) {
            text.resize(text.size() - in.ConsumeIntegralInRange<size_t>(1, 10));
        }
        return text;
    }
    text += "ec: port 0x62/0x66, flash ID 0xEF (Winbond)\r\n";
    text += "time: 3 s\r\n";
    const int status = in.PickValueInArray({0, 0, 2, 3});
    text += RESULT_START + std::to_string(status) +
            (status == 0 ? " EC rom flash ok." : " ERROR!!") + "\r\n";
    return text;
}

void log_before(FuzzedDataProvider &in, Plan &plan) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:
    case 1:
        return;
    case 2:
        plan.log_before = std::vector<uint8_t>();
        return;
    case 3: {
        const std::string text = in.PickValueInArray(NOT_A_RECORD);
        plan.log_before = std::vector<uint8_t>(text.begin(), text.end());
        return;
    }
    default: {
        const size_t count = in.ConsumeIntegralInRange<size_t>(1, MAX_EARLIER_RECORDS);
        std::string text;
        for (size_t i = 0; i < count; ++i) {
            text += earlier_record(in, plan, i, i + 1 == count);
        }
        plan.log_before = std::vector<uint8_t>(text.begin(), text.end());
        return;
    }
    }
}

// Fuzzed text for a value or a line.
std::string junk(FuzzedDataProvider &in) {
    std::string text = in.ConsumeRandomLengthString(MAX_JUNK);
    // One line stays one line: a fuzzed value never names another key.
    std::replace(text.begin(), text.end(), '\r', '_');
    std::replace(text.begin(), text.end(), '\n', '_');
    return text;
}

std::string sha256_value(FuzzedDataProvider &in, const Plan &plan) {
    std::string hex = plan.image_hex;
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 5: // in pairs
        for (size_t at = hex.size() - 2; at > 0; at -= 2) {
            hex.insert(at, " ");
        }
        break;
    case 6:
        std::transform(hex.begin(), hex.end(), hex.begin(), ::toupper);
        break;
    case 7:
        hex[in.ConsumeIntegralInRange<size_t>(0, hex.size() - 1)] ^= 1;
        break;
    default:
        break;
    }
    return hex;
}

std::string machine_value(FuzzedDataProvider &in, const std::string &machine, const char *other) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 1: {
        std::string upper = machine;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        return " " + upper + "\t";
    }
    case 2:
        return other;
    default:
        return machine;
    }
}

// A value for the key, mostly within its rule and about this run's files and machine.
std::string value_for(FuzzedDataProvider &in, const Plan &plan, const std::string &key) {
    if (in.ConsumeIntegralInRange(0, 15) == 15) {
        return junk(in);
    }
    if (key == "image") {
        return in.PickValueInArray({IMAGE_NAME, "image.bin", "OTHER.BIN"});
    }
    if (key == "sha256") {
        return sha256_value(in, plan);
    }
    if (key == "interface") {
        return std::to_string(in.ConsumeIntegralInRange(0, 7) == 7
                                  ? JOB_INTERFACE_MOST + 1
                                  : in.ConsumeIntegralInRange(0, 2));
    }
    if (key == "maker") {
        return machine_value(in, plan.smbios.manufacturer, "Other");
    }
    if (key == "model") {
        return machine_value(in, plan.smbios.product, "Z9");
    }
    if (key == "flash-id") {
        return hex_byte(in.ConsumeBool() ? plan.flash_id : in.ConsumeIntegral<uint8_t>());
    }
    if (key == "flash-size") {
        return in.PickValueInArray(FLASH_SIZE_TEXTS);
    }
    if (key == "backup") {
        return in.PickValueInArray(BACKUP_VALUES);
    }
    if (key == "log") {
        return in.ConsumeIntegralInRange(0, 3) != 3
                   ? LOG_NAME
                   : in.PickValueInArray({IMAGE_NAME, JOB_NAME, BACKUP_NAME});
    }
    if (key == "changed-only" || key == "confirm") {
        return in.PickValueInArray(YES_NO);
    }
    return junk(in);
}

std::string key_text(FuzzedDataProvider &in, std::string key) {
    if (in.ConsumeIntegralInRange(0, 3) == 3) {
        std::transform(key.begin(), key.end(), key.begin(), ::toupper);
    }
    return key;
}

std::string key_line(FuzzedDataProvider &in, const std::string &key, const std::string &value) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 1:
        return key + "=" + value;
    case 2:
        return "  " + key + "\t=  " + value + "  ";
    default:
        return key + " = " + value;
    }
}

std::string extra_line(FuzzedDataProvider &in, const Plan &plan) {
    switch (in.ConsumeIntegralInRange(0, 15)) {
    case 0:
    case 1:
        return in.PickValueInArray(COMMENTS);
    case 2:
    case 3:
        return in.ConsumeBool() ? "" : " \t";
    case 4: {
        // A line of no kind, or a key the parser does not know.
        std::string text = junk(in);
        return text.find('=') == std::string::npos ? text : "x-" + text;
    }
    default: {
        const uint8_t index =
            in.ConsumeIntegralInRange<uint8_t>(0, static_cast<uint8_t>(job_key_count() - 1));
        std::string key = job_key_name(index);
        // The core holds these already: repeated, the job is refused, so only now and then.
        if ((key == "image" || key == "sha256") && in.ConsumeIntegralInRange(0, 3) != 3) {
            key = job_key_name(static_cast<uint8_t>((index + 2) % job_key_count()));
        }
        return key_line(in, key_text(in, key), value_for(in, plan, key));
    }
    }
}

void job_text(FuzzedDataProvider &in, Plan &plan) {
    std::vector<std::string> lines;
    const size_t extras = in.ConsumeIntegralInRange<size_t>(0, MAX_EXTRA_LINES);
    for (size_t i = 0; i < extras; ++i) {
        lines.push_back(extra_line(in, plan));
    }
    // The core: both keys most of the time, anywhere among the other lines.
    if (in.ConsumeIntegralInRange(0, 15) != 15) {
        const size_t at = in.ConsumeIntegralInRange<size_t>(0, lines.size());
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                     key_line(in, key_text(in, "image"), IMAGE_NAME));
    }
    if (in.ConsumeIntegralInRange(0, 15) != 15) {
        const size_t at = in.ConsumeIntegralInRange<size_t>(0, lines.size());
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                     key_line(in, key_text(in, "sha256"), sha256_value(in, plan)));
    }
    // A shop's job names its log, and often a backup.
    if (plan.log_named == LogNamed::ByJob || plan.log_named == LogNamed::Both) {
        const size_t at = in.ConsumeIntegralInRange<size_t>(0, lines.size());
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                     key_line(in, key_text(in, "log"), value_for(in, plan, "log")));
    }
    if (in.ConsumeIntegralInRange(0, 2) == 2) {
        const size_t at = in.ConsumeIntegralInRange<size_t>(0, lines.size());
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                     key_line(in, key_text(in, "backup"), value_for(in, plan, "backup")));
    }
    const int ends = in.ConsumeIntegralInRange(0, 3); // one of LINE_ENDS, or a mixture
    std::string text;
    switch (in.ConsumeIntegralInRange(0, 15)) {
    case 14:
        text = UTF8_MARK;
        break;
    case 15:
        text = in.ConsumeIntegralInRange(0, 3) != 3 ? UTF8_MARK : UTF16_MARK;
        break;
    default:
        break;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        const bool last = i + 1 == lines.size();
        if (!last || in.ConsumeIntegralInRange(0, 3) != 3) {
            text += ends < 3 ? LINE_ENDS[ends] : in.PickValueInArray(LINE_ENDS);
        }
    }
    switch (in.ConsumeIntegralInRange(0, 31)) {
    case 29:
        text += DOS_END_OF_FILE;
        break;
    case 30:
        text.insert(in.ConsumeIntegralInRange<size_t>(0, text.size()), 1, '\0');
        break;
    case 31:
        text += ";" + std::string(JOB_TEXT_MOST, '-') + "\r\n";
        break;
    default:
        break;
    }
    plan.job.assign(text.begin(), text.end());
}

void log_arguments(FuzzedDataProvider &in, Plan &plan) {
    plan.arguments = {"MORVI.EXE", "/J:" + plan.folder + JOB_NAME};
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
        plan.log_named = LogNamed::None;
        return;
    case 1:
    case 2:
        plan.log_named = LogNamed::Typed;
        break;
    case 3:
        plan.log_named = LogNamed::Both;
        break;
    default:
        plan.log_named = LogNamed::ByJob;
        return;
    }
    // Now and then a file that is no log: one of the run's, or an earlier backup.
    const char *name = in.ConsumeIntegralInRange(0, 7) != 7
                           ? LOG_NAME
                           : in.PickValueInArray({IMAGE_NAME, JOB_NAME, BACKUP_NAME});
    plan.typed_log = plan.folder + name;
    plan.arguments.push_back("/L:" + plan.typed_log);
}

void keys_and_faults(FuzzedDataProvider &in, Plan &plan) {
    std::string keys;
    const size_t count = in.ConsumeIntegralInRange<size_t>(0, MAX_KEYS);
    for (size_t i = 0; i < count; ++i) {
        keys += in.PickValueInArray(CONFIRM_KEYS);
    }
    if (!keys.empty()) {
        add(plan.options, "--keys", keys);
    }
    const int faults = in.ConsumeIntegralInRange(0, MAX_FAULTS);
    bool log_disk_full = false;
    for (int i = 0; i < faults; ++i) {
        const std::string block =
            std::to_string(in.ConsumeIntegralInRange<uint32_t>(0, MAX_IMAGE_BLOCKS - 1));
        std::string text;
        switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0:
            text = "corrupt:" + block + ":" + std::to_string(in.ConsumeIntegral<uint16_t>()) + ":" +
                   std::to_string(in.PickValueInArray(CORRUPT_COUNTS));
            break;
        case 1:
            text = "power-cut:" + block;
            break;
        case 2:
            text = "image-changes:" +
                   std::to_string(in.ConsumeIntegralInRange(sim::FLASH_PASS, sim::FINAL_PASS));
            plan.image_changes = true;
            break;
        case 3:
            text = "write-error:log";
            log_disk_full = true;
            break;
        case 4:
            text = "write-error:" + block;
            break;
        default:
            text = "read-error:" + block + ":" +
                   std::to_string(in.ConsumeIntegralInRange(sim::CHECK_PASS, sim::FINAL_PASS));
            break;
        }
        add(plan.options, "--fault", text);
    }
    plan.disk_short = log_disk_full;
    if (in.ConsumeIntegralInRange(0, 7) == 7) {
        const uint64_t backup = uint64_t(fuzz::blocks_written(plan.image.size())) * BLOCK;
        const uint64_t choices[] = {in.ConsumeIntegralInRange<uint64_t>(0, RECORD_MOST - 1),
                                    RECORD_ROOM - 1, RECORD_ROOM, RECORD_ROOM + backup - 1,
                                    RECORD_ROOM + backup};
        const uint64_t free = in.PickValueInArray(choices);
        plan.disk_short = plan.disk_short || free < RECORD_MOST;
        add(plan.options, "--disk-free", std::to_string(free));
    }
    plan.redirected = in.ConsumeIntegralInRange(0, 3) == 3;
}

void write_files(const Plan &plan) {
    if (!plan.folder.empty()) {
        std::filesystem::create_directories(plan.folder);
    }
    fuzz::write_input_file(plan.folder + IMAGE_NAME, plan.image);
    fuzz::write_input_file(plan.folder + JOB_NAME, plan.job);
    if (plan.log_before) {
        fuzz::write_input_file(plan.folder + LOG_NAME, *plan.log_before);
    }
    for (const KeptFile &file : plan.backups_before) {
        fuzz::write_input_file(file.path, file.bytes);
    }
}

Plan plan_of(FuzzedDataProvider &in) {
    Plan plan;
    machine_options(in, plan);
    plan.image = image_of(in);
    plan.image_hex = sha256_hex(plan.image);
    // Early, so that a short input reaches them: FuzzedDataProvider takes numbers from the end.
    keys_and_faults(in, plan);
    plan.folder = in.ConsumeIntegralInRange(0, 3) == 3 ? SUBFOLDER : "";
    smbios_options(in, plan);
    log_arguments(in, plan);
    log_before(in, plan);
    job_text(in, plan);
    return plan;
}

// What the job says as the tool's own parser reads it: which log it names, and its backup.
struct JobReading {
    bool ok = false;
    std::string image;
    std::string log;
    std::string backup;
    bool flash_id = false;
};

JobReading job_reading(const Plan &plan) {
    JobReading reading;
    Job job{};
    uint16_t line = 0;
    if (read_job(reinterpret_cast<const char *>(plan.job.data()),
                 static_cast<uint32_t>(plan.job.size()), &job, &line) != JOB_READ_OK) {
        return reading;
    }
    reading.ok = true;
    reading.image = std::string(job.image.text, job.image.length);
    if (job.log.text != nullptr) {
        reading.log = std::string(job.log.text, job.log.length);
    }
    if (job.backup.text != nullptr) {
        reading.backup = std::string(job.backup.text, job.backup.length);
    }
    reading.flash_id = job.has_flash_id;
    return reading;
}

std::string escaped(const std::vector<uint8_t> &bytes) {
    std::string text;
    for (uint8_t byte : bytes) {
        if (byte == '\\') {
            text += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            text += static_cast<char>(byte);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            text += code;
        }
    }
    return text;
}

std::string describe(const Plan &plan) {
    std::vector<std::string> line{"morvi-sim"};
    line.insert(line.end(), plan.options.begin(), plan.options.end());
    line.push_back("--");
    line.insert(line.end(), plan.arguments.begin() + 1, plan.arguments.end());
    std::string text = fuzz::quoted(line) + (plan.redirected ? " > OUT" : "") + "; " + plan.folder +
                       IMAGE_NAME + ": " + std::to_string(plan.image.size()) + " bytes; " +
                       plan.folder + JOB_NAME + ": \"" + escaped(plan.job) + "\"";
    if (plan.log_before) {
        text += "; " + plan.folder + LOG_NAME + ": \"" + escaped(*plan.log_before) + "\"";
    }
    for (const KeptFile &file : plan.backups_before) {
        text += "; " + file.path + ": " + std::to_string(file.bytes.size()) + " bytes";
    }
    return text;
}

std::optional<std::vector<uint8_t>> file_after(const std::string &path) {
    std::vector<uint8_t> bytes;
    if (!sim::read_host_file(path, bytes)) {
        return std::nullopt;
    }
    return bytes;
}

void check_kept(const std::string &path, const std::vector<uint8_t> &before, const char *rule) {
    const std::optional<std::vector<uint8_t>> after = file_after(path);
    if (!after || *after != before) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(),
                     after ? ("now " + std::to_string(after->size()) + " bytes").c_str() : "gone");
        fuzz::violated(rule);
    }
}

bool begins_with(const std::string &text, const std::string &start) {
    return text.compare(0, start.size(), start) == 0;
}

bool is_record_character(char c) {
    return c >= 0x20 && c <= 0x7E;
}

// What the run appended: ASCII lines ending in CR LF, one record. With a disk short of room the
// record may stop anywhere, but what is there is still a record's beginning.
void check_appended(const std::string &appended, int status, bool disk_short) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < appended.size()) {
        const size_t end = appended.find("\r\n", from);
        std::string line =
            appended.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (end == std::string::npos) {
            if (!disk_short) {
                fuzz::violated("a record is ASCII lines ending in CR LF");
            }
            // Cut between its CR and its LF.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
        }
        if (!std::all_of(line.begin(), line.end(), is_record_character)) {
            fuzz::violated("a record is ASCII lines ending in CR LF");
        }
        lines.push_back(line);
        from = end == std::string::npos ? appended.size() : end + 2;
    }
    if (lines.empty()) {
        return;
    }
    const std::string start = RECORD_START;
    // A full disk may have cut the record inside its first line.
    const bool cut_start = disk_short && lines.size() == 1 && begins_with(start, lines.front());
    if (!begins_with(lines.front(), start) && !cut_start) {
        fuzz::violated("a record begins with its \"=== morvi \" line");
    }
    const auto starts = std::count_if(lines.begin() + 1, lines.end(), [&](const std::string &line) {
        return begins_with(line, start);
    });
    if (starts != 0) {
        fuzz::violated("a run appends one record");
    }
    const auto results = std::count_if(lines.begin(), lines.end(), [](const std::string &line) {
        return begins_with(line, RESULT_START);
    });
    if (results > 1) {
        fuzz::violated("a run appends one record");
    }
    if (status == sim::EXIT_POWER_CUT) {
        if (results != 0) {
            fuzz::violated("a run cut by the power has no result line");
        }
        return;
    }
    if (disk_short || status == sim::EXIT_NO_KEY_LEFT) {
        return;
    }
    if (!begins_with(lines.back(), RESULT_START + std::to_string(status) + " ")) {
        fuzz::violated("a record ends with its result line, which holds the exit status");
    }
}

// A file the run may append its record to: it keeps what it held, then one well-formed record
// (none when it held something other than records). typed: it is the log typed with the job.
void check_record_file(const Plan &plan, const std::string &path,
                       const std::optional<std::vector<uint8_t>> &held, int status, bool typed) {
    const std::vector<uint8_t> before = held.value_or(std::vector<uint8_t>());
    const std::string start = RECORD_START;
    if (!before.empty() && !begins_with(std::string(before.begin(), before.end()), start)) {
        check_kept(path, before, "a log that is not a record of this tool is left as it was");
        return;
    }
    const std::optional<std::vector<uint8_t>> after = file_after(path);
    if (!after) {
        if (held) {
            fuzz::violated("a log is never removed");
        }
        return;
    }
    if (after->size() < before.size() ||
        !std::equal(before.begin(), before.end(), after->begin())) {
        fuzz::violated("a log keeps what it held: the record is appended");
    }
    const std::string appended(after->begin() + static_cast<std::ptrdiff_t>(before.size()),
                               after->end());
    // A run that ended, with a log it could write, left its record; a log typed with the job
    // records the job's refusal too.
    const bool ended = status == 0 || status == 3 || status == 5 ||
                       status == EXIT_NOT_THE_JOBS_EC || (status == EXIT_USAGE && typed);
    if (appended.empty() && !plan.disk_short && ended) {
        fuzz::violated("a run that ended leaves its record in its log");
    }
    check_appended(appended, status, plan.disk_short);
}

// The files the tool may take as its log: the one typed, and the job's when it can be read.
struct LogPaths {
    std::string typed;
    std::string by_job;
    bool holds(const std::string &path) const {
        return (!typed.empty() && typed == path) || (!by_job.empty() && by_job == path);
    }
};

LogPaths log_paths(const Plan &plan, const JobReading &reading) {
    LogPaths paths;
    if (plan.log_named == LogNamed::Typed || plan.log_named == LogNamed::Both) {
        paths.typed = plan.typed_log;
    }
    if (reading.ok && !reading.log.empty()) {
        paths.by_job = plan.folder + reading.log;
    }
    return paths;
}

// A file the harness made that the run may not take as its own: left as it was, unless the
// tool takes it as its log (then a record may follow what it held).
void check_left_or_logged(const Plan &plan, const LogPaths &logs, const std::string &path,
                          const std::optional<std::vector<uint8_t>> &held, int status,
                          const char *rule) {
    if (logs.holds(path)) {
        check_record_file(plan, path, held, status, logs.typed == path);
        return;
    }
    const std::optional<std::vector<uint8_t>> after = file_after(path);
    if (after.has_value() != held.has_value() || (after && *after != *held)) {
        fuzz::violated(rule);
    }
}

void check_run(const sim::Machine &machine, const fuzz::PortWatch &watch, const Plan &plan,
               const sim::SimRun &run) {
    const int status = run.exit_status;
    if (std::find(std::begin(EXIT_STATUSES), std::end(EXIT_STATUSES), status) ==
        std::end(EXIT_STATUSES)) {
        std::fprintf(stderr, "exit status %d\n", status);
        fuzz::violated("a job run ends with 0, 1, 2, 3, 5, 6, 70 or 72");
    }
    if ((status == EXIT_USAGE || status == EXIT_NOTHING_SENT || status == EXIT_NOT_THE_JOBS_EC) &&
        (machine.ec().request_count(sim::FLASH_ERASE) != 0 ||
         machine.ec().request_count(sim::FLASH_PROGRAM) != 0)) {
        fuzz::violated("exit 1, 2 and 6 come before any erase or program request");
    }
    // Only an image found changed before the first erase ends with 2 after the EC session began.
    if (status == EXIT_NOTHING_SENT && watch.ec_writes() != 0 && !plan.image_changes) {
        fuzz::violated("exit 2 sends the EC nothing, unless the image changed before an erase");
    }
    if (std::find(std::begin(GENERAL_RULE_STATUSES), std::end(GENERAL_RULE_STATUSES), status) !=
        std::end(GENERAL_RULE_STATUSES)) {
        fuzz::check_run(machine, watch, run);
    } else if (status == EXIT_NOTHING_SENT || status == EXIT_NOT_THE_JOBS_EC) {
        if (run.files_left_open != 0 || !run.buffers_left.empty()) {
            fuzz::violated("every path closes the file and frees the buffers");
        }
    }
    if (status == 0) {
        fuzz::check_flash(machine, plan.image);
    }
    const JobReading reading = job_reading(plan);
    if (status == EXIT_NOT_THE_JOBS_EC && !(reading.ok && reading.flash_id)) {
        fuzz::violated("exit 6 only for a job that names a flash ID");
    }
    const LogPaths logs = log_paths(plan, reading);
    // Only a job that can be read names an image; else IMAGE.BIN is any file, which a log
    // typed with the job may be.
    const std::string image = plan.folder + IMAGE_NAME;
    if (reading.ok && reading.image == IMAGE_NAME) {
        check_kept(image, plan.image, "the image is left as it was");
    } else {
        check_left_or_logged(plan, logs, image, plan.image, status,
                             "a file that is not the run's log is not written");
    }
    check_kept(plan.folder + JOB_NAME, plan.job, "the job is left as it was");
    for (const KeptFile &file : plan.backups_before) {
        check_kept(file.path, file.bytes,
                   "a backup that was there before the run is left as it was");
    }
    // The job's backup may be made there.
    const std::string log = plan.folder + LOG_NAME;
    if (!(reading.ok && reading.backup == LOG_NAME) || logs.holds(log)) {
        check_left_or_logged(plan, logs, log, plan.log_before, status,
                             "a file that is not the run's log is not written");
    }
}

// The run's end: its status, what reached the EC, what the tool printed, and the log after it.
void show(const sim::Machine &machine, const Plan &plan, const sim::SimRun &run) {
    std::fprintf(stderr,
                 "fuzz: exit %d, %d erase and %d program requests, %zu keyboard calls\n%s\n",
                 run.exit_status, machine.ec().request_count(sim::FLASH_ERASE),
                 machine.ec().request_count(sim::FLASH_PROGRAM), run.keyboard_calls.size(),
                 plan.redirected ? run.stdout_text.c_str() : machine.screen().render().c_str());
    const std::optional<std::vector<uint8_t>> log = file_after(plan.folder + LOG_NAME);
    if (log) {
        std::fprintf(stderr, "fuzz: %s%s after the run: \"%s\"\n", plan.folder.c_str(), LOG_NAME,
                     escaped(*log).c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::make_work_folder(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const fuzz::InWorkFolder in_work_folder;
    FuzzedDataProvider in(data, size);
    const Plan plan = plan_of(in);
    write_files(plan);
    fuzz::set_context(describe(plan));
    const sim::SimOptions options = fuzz::parsed_options(plan.options, plan.arguments);

    sim::Machine machine(options.config);
    machine.bus().set_tracing(false);
    fuzz::PortWatch watch(machine);
    const sim::SimRun run = sim::run_morvi(machine, plan.arguments, plan.redirected);
    if (std::getenv("MORVI_FUZZ_SHOW") != nullptr) {
        show(machine, plan, run);
    }
    check_run(machine, watch, plan, run);
    return 0;
}
