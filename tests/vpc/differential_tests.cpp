// The shipped MORVI.EXE on vpc against its host twin morvi-sim: for every scenario both run with
// the same options and tool arguments, and their traces, screens, flash contents, redirected
// output, the files they write and exit statuses must be equal (a timed-out write wait's run
// length aside). The records of /L runs are equal too but for their time line: the two clocks
// differ in grain, and over a whole run by whole seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_folder.h"
#include "tests/vpc/output_compare.h"
#include "tests/vpc/process.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t BLOCK = 65536;
constexpr uint32_t NONE = UINT32_MAX;
const char IMAGE_NAME[] = "IMAGE.BIN";

const char OLD_FLASH_NAME[] = "OLD.ROM";
// The file a run writes (/B, /R); each of the two runs works in a folder of its own.
const char WRITTEN_NAME[] = "SAVED.BIN";
const char LOG_NAME[] = "RUN.LOG";
const char LOG_SWITCH[] = "/L:RUN.LOG";

struct Image {
    uint32_t size;
    uint32_t blank_block = NONE; // this block holds only 0xFF
    uint32_t blank_from = NONE;  // every byte from here on is 0xFF
    uint8_t salt = 0;            // another salt, another byte at every offset
    uint32_t period = NONE;      // byte i is byte i % period (two banks of one image)
    uint32_t flipped = NONE;     // this byte has bit 0 flipped
};

struct Scenario {
    const char *name;
    Image image;
    std::vector<std::string> options;
    std::vector<std::string> tool_arguments; // after the program's name
    Image old_flash{0};                      // the flash before the run, when not empty
    // The lines of JOB_NAME after its image and sha256 (the image's, from sha256sum); none
    // without a job.
    std::string job_lines = "";
};

const char JOB_NAME[] = "ROW.JOB";
const char JOB_SWITCH[] = "/J:ROW.JOB";

std::vector<std::string> image_only() {
    return {IMAGE_NAME};
}

const Scenario SCENARIOS[] = {
    {"size_0", {0}, {}, image_only()},
    {"size_3", {3}, {}, image_only()},
    {"size_4", {4}, {}, image_only()},
    {"size_20000", {20000}, {}, image_only()},
    {"size_30001", {30001}, {}, image_only()},
    {"size_65536", {65536}, {}, image_only()},
    {"size_65538", {65538}, {}, image_only()},
    {"size_81920", {81920}, {}, image_only()},
    {"size_98304", {98304}, {}, image_only()},
    {"size_98306", {98306}, {}, image_only()},
    {"size_131072", {131072}, {}, image_only()},
    {"size_163840", {163840}, {}, image_only()},
    {"blank_block_in_file", {196608, 1}, {}, image_only()},
    {"blank_block_by_fill", {98306, NONE, BLOCK}, {}, image_only()},
    {"retry_once", {131072}, {"--fault", "corrupt:1:100:1"}, image_only()},
    {"retry_twice", {131072}, {"--fault", "corrupt:1:100:2"}, image_only()},
    {"never_verifies", {131072}, {"--fault", "corrupt:1:100:10"}, image_only()},
    {"difference_in_half_b", {65536}, {"--fault", "corrupt:0:40000:1"}, image_only()},
    {"difference_in_half_a", {65536}, {"--fault", "corrupt:0:1000:1"}, image_only()},
    {"flash_id_sst", {98304}, {"--flash-id", "0xBF"}, image_only()},
    {"flash_id_other", {98304}, {"--flash-id", "0x01"}, image_only()},
    {"stdout_redirected", {70000}, {"--stdout", "OUT.TXT"}, image_only()},
    {"stdout_redirected_usage", {0}, {"--stdout", "OUT.TXT"}, {}},
    {"silent_ec", {131072}, {"--fault", "silent:1"}, image_only()},
    {"stuck_ibf", {131072}, {"--fault", "stuck-ibf:1"}, image_only()},
    {"no_ec", {65536}, {"--no-ec"}, image_only()},
    {"no_kbc", {65536}, {"--no-kbc"}, image_only()},
    {"ec_pair_1", {65536}, {"--ec-pair", "1"}, {IMAGE_NAME, "1"}},
    {"ec_pair_2", {65536}, {"--ec-pair", "2"}, {IMAGE_NAME, "2"}},
    {"ec_pair_1_option_0", {65536}, {"--ec-pair", "1"}, {IMAGE_NAME, "0"}},
    {"ec_pair_0_option_2", {65536}, {}, {IMAGE_NAME, "2"}},
    {"read_error_before_anything_is_sent", {196608}, {"--fault", "read-error:1"}, image_only()},
    {"read_error_in_the_flash", {196608}, {"--fault", "read-error:1:2"}, image_only()},
    {"identity_never_comes", {131072}, {"--fault", "silent:id"}, image_only()},
    // Blank block 0 is only erased; the EC then holds IBF, and block 1's read error ends the run
    // without another request: the leave request is the first it cannot take.
    {"leave_never_taken",
     {131072, 0},
     {"--fault", "stuck-ibf:0", "--fault", "read-error:1:2"},
     image_only()},
    {"stuck_in_the_final_pass", {65536, 0}, {"--fault", "stuck-ibf:0"}, image_only()},
    {"flash_smaller_than_image", {131072}, {"--flash-size", "65536"}, image_only()},
    // The final pass: every erased block read once more after the last block.
    {"two_banks_on_a_two_block_flash",
     {4 * BLOCK, NONE, NONE, 0, 2 * BLOCK, 3 * BLOCK + 300},
     {"--flash-size", "131072"},
     image_only()},
    {"wrap_onto_block_1", {4 * BLOCK, 0, 2 * BLOCK}, {"--flash-size", "131072"}, image_only()},
    {"erase_not_taken",
     {196608, 1},
     {"--fault", "ignore-erase:1"},
     image_only(),
     {196608, NONE, NONE, 5}},
    {"final_pass_reads_again", {131072, 0}, {"--fault", "flaky-read:0:1"}, image_only()},
    {"read_error_in_the_final_pass", {131072}, {"--fault", "read-error:1:3"}, image_only()},
    {"pic_masks_all_open", {65536}, {"--pic-masks", "0x00:0x00"}, image_only()},
    {"pic_masks_all_closed", {65536}, {"--pic-masks", "0xFF:0xFF"}, image_only()},
    {"no_memory_1", {65536}, {"--fault", "no-memory:1"}, image_only()},
    {"no_memory_4", {65536}, {"--fault", "no-memory:4"}, image_only()},
    {"kbc_stuck_1", {65536}, {"--fault", "kbc-stuck:1"}, image_only()},
    {"kbc_stuck_2", {65536}, {"--fault", "kbc-stuck:2"}, image_only()},
    {"screen_80x50", {131072}, {"--screen-size", "80x50"}, image_only()},
    {"screen_40x25", {163840}, {"--screen-size", "40x25"}, image_only()},
    // The banner wraps, so the port line lands on row 9, which the Read row clears.
    {"screen_40x25_backup",
     {131072},
     {"--screen-size", "40x25"},
     {IMAGE_NAME, "/B:SAVED.BIN"},
     {131072, NONE, NONE, 5}},
    {"usage_no_argument", {0}, {}, {}},
    {"usage_three_arguments", {4}, {}, {IMAGE_NAME, "0", "X"}},
    {"missing_file", {0}, {}, {"NOFILE.BIN"}},
    {"option_1", {4}, {}, {IMAGE_NAME, "1"}},
    {"option_2", {4}, {}, {IMAGE_NAME, "2"}},
    {"option_0", {4}, {}, {IMAGE_NAME, "0"}},
    {"option_3", {4}, {}, {IMAGE_NAME, "3"}},
    {"option_minus_1", {4}, {}, {IMAGE_NAME, "-1"}},
    {"option_abc", {4}, {}, {IMAGE_NAME, "abc"}},
    {"option_plus_2", {4}, {}, {IMAGE_NAME, "+2"}},
    {"option_2x", {4}, {}, {IMAGE_NAME, "2x"}},
    {"option_65537", {4}, {}, {IMAGE_NAME, "65537"}},
    {"option_minus_65534", {4}, {}, {IMAGE_NAME, "-65534"}},
    // The forms beyond a plain flash.
    {"help", {0}, {}, {"/?"}},
    {"identify", {0}, {"--flash-id", "0xEF"}, {"/I"}},
    {"identify_pair_2", {0}, {"--ec-pair", "2"}, {"/i", "2"}},
    {"identify_silent", {0}, {"--fault", "silent:id"}, {"/I"}},
    // The table above 1 MiB through the rig's INT 15h AH=87h; its length odd, then even.
    {"identify_smbios", {0}, {"--smbios", "LENOVO:20XW00ABUS:PF12345A"}, {"/I"}},
    {"identify_smbios_no_serial", {0}, {"--smbios", "Dell Inc.:Latitude 5400:"}, {"/I"}},
    // A machine line longer than the screen's row wraps as standard output does.
    {"identify_smbios_longest_strings",
     {0},
     {"--smbios", std::string(64, 'M') + ":" + std::string(64, 'P') + ":" + std::string(64, 'S')},
     {"/I"}},
    {"identify_smbios_silent",
     {0},
     {"--smbios", "LENOVO:20XW00ABUS:PF12345A", "--fault", "silent:id"},
     {"/I"}},
    {"flash_with_smbios", {131072}, {"--smbios", "LENOVO:20XW00ABUS:PF12345A"}, image_only()},
    {"switch_not_allowed_in_its_form", {65536}, {}, {IMAGE_NAME, "/V", "/C"}},
    {"switch_repeated", {65536}, {}, {IMAGE_NAME, "/C", "/c"}},
    {"read_without_size", {0}, {}, {"/R:SAVED.BIN"}},
    {"size_not_valid", {0}, {}, {"/R:SAVED.BIN", "/S:1000"}},
    {"verify_equal", {131072}, {}, {IMAGE_NAME, "/V"}, {131072}},
    {"verify_differs", {196608}, {}, {IMAGE_NAME, "/V"}, {65536}},
    {"verify_short_tail", {85536}, {}, {IMAGE_NAME, "/V"}, {85536}},
    {"read_128k", {0}, {}, {"/R:SAVED.BIN", "/S:128K"}, {196608, NONE, NONE, 5}},
    {"read_flaky",
     {0},
     {"--fault", "flaky-read:1:1"},
     {"/R:SAVED.BIN", "/S:128K"},
     {131072, NONE, NONE, 5}},
    {"read_write_error",
     {0},
     {"--fault", "write-error:1"},
     {"/R:SAVED.BIN", "/S:192K"},
     {196608, NONE, NONE, 5}},
    {"read_into_existing_file", {0}, {}, {"/R:IMAGE.BIN", "/S:64K"}},
    {"backup_then_flash", {131072}, {}, {IMAGE_NAME, "/B:SAVED.BIN"}, {131072, NONE, NONE, 5}},
    {"backup_restores_a_failed_flash",
     {196608},
     {"--fault", "corrupt:1:100:10"},
     {IMAGE_NAME, "/B:SAVED.BIN"},
     {196608, NONE, NONE, 5}},
    {"backup_restores_after_a_read_error",
     {196608},
     {"--fault", "read-error:2:2"},
     {IMAGE_NAME, "/B:SAVED.BIN"},
     {196608, NONE, NONE, 5}},
    {"backup_write_error",
     {196608},
     {"--fault", "write-error:1"},
     {IMAGE_NAME, "/B:SAVED.BIN"},
     {196608, NONE, NONE, 5}},
    {"backup_restores_an_erase_not_taken",
     {196608, 1},
     {"--fault", "ignore-erase:1"},
     {IMAGE_NAME, "/B:SAVED.BIN"},
     {196608, NONE, NONE, 5}},
    {"backup_write_back_erase_not_taken",
     {196608},
     {"--fault", "ignore-erase:1", "--fault", "corrupt:2:100:10"},
     {IMAGE_NAME, "/B:SAVED.BIN"},
     {196608, 1, NONE, 5}},
    {"backup_silent_ec",
     {131072},
     {"--fault", "silent:1"},
     {IMAGE_NAME, "/B:SAVED.BIN"},
     {131072, NONE, NONE, 5}},
    {"changed_only_unchanged", {196608}, {}, {IMAGE_NAME, "/C"}, {196608}},
    {"changed_only_one_equal", {196608}, {}, {IMAGE_NAME, "/C"}, {65536}},
    {"changed_only_wrap_onto_an_untouched_block",
     {196608},
     {"--flash-size", "131072"},
     {IMAGE_NAME, "/C"},
     {131072}},
    // Keys typed during the flash come after 0xAE, a byte about every millisecond, and are
    // drained alike.
    {"keys_during_flash", {131072}, {"--keys-during-flash", "ab\\r^C^B^D"}, image_only()},
    {"keys_during_a_failed_flash",
     {131072},
     {"--keys-during-flash", "Q^C", "--fault", "corrupt:1:100:10"},
     image_only()},
    {"keys_held_by_an_8042_that_never_takes_0xae",
     {65536},
     {"--keys-during-flash", "x", "--fault", "kbc-stuck:2"},
     image_only()},
    {"changed_only_with_backup",
     {196608},
     {"--fault", "corrupt:2:7:10"},
     {IMAGE_NAME, "/C", "/B:SAVED.BIN"},
     {65536}},
    {"record_of_a_flash", {163840}, {"--fault", "corrupt:1:100:2"}, {IMAGE_NAME, LOG_SWITCH}},
    {"record_of_a_restore",
     {196608},
     {"--fault", "corrupt:1:7:10"},
     {IMAGE_NAME, "/B:SAVED.BIN", LOG_SWITCH},
     {196608, NONE, NONE, 5}},
    {"record_of_a_verify_that_differs",
     {196608, 1},
     {"--date-time", "2026-12-25T14:03:11"},
     {IMAGE_NAME, "/V", LOG_SWITCH},
     {196608}},
    {"record_of_a_read",
     {0},
     {"--flash-id", "0xC8"},
     {LOG_SWITCH, "/R:SAVED.BIN", "/S:128K"},
     {196608, NONE, NONE, 5}},
    {"record_of_an_identify", {0}, {"--ec-pair", "2"}, {"/I", "2", LOG_SWITCH}},
    {"record_of_a_refusal", {70000}, {"--no-kbc"}, {IMAGE_NAME, LOG_SWITCH}},
    {"record_on_a_full_disk", {65536}, {"--fault", "write-error:log"}, {IMAGE_NAME, LOG_SWITCH}},
    {"log_that_cannot_be_opened", {65536}, {}, {IMAGE_NAME, "/L:NOFOLDER/RUN.LOG"}},
    {"job_that_passes",
     {196608, 1},
     {"--smbios", "ACME:X1:PF12345A"},
     {JOB_SWITCH, LOG_SWITCH},
     {65536},
     "; a row of X1\r\nmodel = x1\r\nflash-id = 0xEF\r\nbackup = SAVED.BIN\r\n"
     "changed-only = yes\r\n"},
    {"job_for_another_model",
     {131072},
     {"--smbios", "ACME:X2:PF12345A"},
     {JOB_SWITCH, LOG_SWITCH},
     {0},
     "maker = ACME\r\nmodel = X1\r\n"},
    {"job_for_another_flash_id", {131072}, {}, {JOB_SWITCH}, {0}, "flash-id = 0xBF\r\n"},
    {"job_line_not_valid", {131072}, {}, {JOB_SWITCH}, {0}, "flash-id = 0x1FF\r\n"},
    {"job_confirmed_with_y",
     {131072},
     {"--keys", "\\r\\ry", "--smbios", "ACME:X1:PF12345A"},
     {JOB_SWITCH, LOG_SWITCH},
     {65536},
     "confirm = yes\r\nbackup = auto\r\n"},
    {"job_cancelled_with_esc",
     {131072},
     {"--keys", "\\e"},
     {JOB_SWITCH, LOG_SWITCH},
     {0},
     "confirm = yes\r\n"},
    // A shop's runs: the log as the run's own file, what is flashed is what was checked, room
    // first, jobs as editors save them, serial numbers that name no unit, a power cut.
    {"log_is_the_image", {65536}, {}, {IMAGE_NAME, "/L:IMAGE.BIN"}},
    {"log_is_the_backup", {65536}, {}, {IMAGE_NAME, "/B:SAVED.BIN", "/L:SAVED.BIN"}},
    {"log_is_the_job", {65536}, {}, {JOB_SWITCH}, {0}, "log = ROW.JOB\r\n"},
    {"image_changes_before_the_flash",
     {65536},
     {"--fault", "image-changes:2"},
     {IMAGE_NAME, LOG_SWITCH}},
    {"image_changes_after_an_erase",
     {196608},
     {"--fault", "image-changes:2"},
     {IMAGE_NAME, "/B:SAVED.BIN", LOG_SWITCH},
     {196608, NONE, NONE, 5}},
    {"image_changes_in_the_final_pass",
     {131072},
     {"--fault", "image-changes:3"},
     {IMAGE_NAME, LOG_SWITCH}},
    {"image_changes_unchecked_without_a_record",
     {131072},
     {"--fault", "image-changes:2"},
     image_only()},
    {"no_room_for_the_backup",
     {196608},
     {"--disk-free", "200000"},
     {IMAGE_NAME, "/B:SAVED.BIN"},
     {196608, NONE, NONE, 5}},
    {"no_room_for_the_record", {65536}, {"--disk-free", "60000"}, {IMAGE_NAME, LOG_SWITCH}},
    {"job_with_a_zero_byte", {65536}, {}, {JOB_SWITCH}, {0}, std::string("; a\0b\r\n", 7)},
    {"job_larger_than_4096_bytes",
     {65536},
     {},
     {JOB_SWITCH},
     {0},
     "; " + std::string(4100, '-') + "\r\n"},
    {"job_name_not_8_3", {65536}, {}, {JOB_SWITCH}, {0}, "backup = LONGBACKUP.BIN\r\n"},
    {"job_sha256_in_pairs_and_cr_alone", {65536}, {}, {JOB_SWITCH}, {0}, "confirm = no\r"},
    {"job_backup_named_by_the_uuid",
     {131072},
     {"--smbios", "ACME:X1:To Be Filled By O.E.M.:4C4C4544-0042-3910-8056-B4C04F4A3132"},
     {JOB_SWITCH, LOG_SWITCH},
     {131072, NONE, NONE, 5},
     "backup = auto\r\n"},
};

// A power cut ends both programs at once, each with a line of its own: the files they leave,
// the record's head and the whole backup, and what they sent are the same.
const Scenario POWER_CUT = {"job_log_then_a_power_cut",
                            {196608},
                            {"--fault", "power-cut:1", "--smbios", "ACME:X1:PF12345A"},
                            {JOB_SWITCH},
                            {196608, NONE, NONE, 5},
                            "backup = SAVED.BIN\r\nlog = RUN.LOG\r\n"};

// The job of a scenario that has one, beside the image it names.
void write_job(const fs::path &folder, const Scenario &scenario) {
    if (scenario.job_lines.empty()) {
        return;
    }
    const vpctest::ProcessResult sum =
        vpctest::run_process(folder.string(), {"/usr/bin/sha256sum", IMAGE_NAME});
    std::ofstream(folder / JOB_NAME, std::ios::binary)
        << "image = " << IMAGE_NAME << "\r\nsha256 = " << sum.stdout_text.substr(0, 64) << "\r\n"
        << scenario.job_lines;
}

// The record with its time line left out: the one line the two clocks may disagree on.
std::string record_without_time(const std::string &log) {
    std::istringstream lines(log);
    std::string kept;
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("time: ", 0) != 0) {
            kept += line + "\n";
        }
    }
    return kept;
}

// A pattern with no blank block and a different byte at every offset of a block.
std::string image_bytes(const Image &image) {
    std::string bytes(image.size, '\0');
    for (uint32_t offset = 0; offset < image.size; ++offset) {
        const uint32_t i = offset % image.period;
        const bool blank = i / BLOCK == image.blank_block || i >= image.blank_from;
        bytes[offset] =
            char(blank ? 0xFF : (i * 7 + (i >> 8) * 3 + (i >> 16) * 13 + 1 + image.salt) & 0xFF);
        bytes[offset] = char(bytes[offset] ^ (offset == image.flipped ? 0x01 : 0x00));
    }
    return bytes;
}

std::string slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Outputs {
    vpctest::ProcessResult process;
    std::string trace;
    std::string screen;
    std::string flash;
    std::string stdout_file;
    bool wrote_file;
    std::string written_file;
    std::string log;
};

// prefix: "sim" or "vpc"; program: the command up to the tool's own arguments.
Outputs run_one(const fs::path &directory, const Scenario &scenario, const std::string &prefix,
                std::vector<std::string> program) {
    std::vector<std::string> argv = {program[0]};
    for (const std::string &option : scenario.options) {
        argv.push_back(option == "OUT.TXT" ? prefix + ".out" : option);
    }
    for (const char *kind : {"trace", "screen", "flash"}) {
        argv.push_back(std::string("--") + (std::string(kind) == "flash" ? "flash-out" : kind));
        argv.push_back(prefix + "." + kind);
    }
    argv.push_back("--");
    argv.insert(argv.end(), program.begin() + 1, program.end());
    argv.insert(argv.end(), scenario.tool_arguments.begin(), scenario.tool_arguments.end());
    const fs::path written = directory / WRITTEN_NAME;
    Outputs outputs{vpctest::run_process(directory.string(), argv),
                    slurp(directory / (prefix + ".trace")),
                    slurp(directory / (prefix + ".screen")),
                    slurp(directory / (prefix + ".flash")),
                    slurp(directory / (prefix + ".out")),
                    fs::exists(written),
                    slurp(written),
                    slurp(directory / LOG_NAME)};
    return outputs;
}

void PrintTo(const Scenario &scenario, std::ostream *out) {
    *out << scenario.name;
}

class Differential : public ::testing::TestWithParam<Scenario> {};

struct TraceAccess {
    char direction;
    unsigned port;
    unsigned value;
};

std::vector<TraceAccess> trace_accesses(const std::string &trace) {
    std::vector<TraceAccess> accesses;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        TraceAccess access{};
        if (std::sscanf(line.c_str(), "%c %x %x", &access.direction, &access.port, &access.value) ==
            3) {
            accesses.push_back(access);
        }
    }
    return accesses;
}

constexpr unsigned PIC_MASTER = 0x21;
constexpr unsigned PIC_SLAVE = 0xA1;
constexpr unsigned KBC_COMMAND = 0x64;
constexpr unsigned IRQ1_BIT = 0x02;  // the keyboard, at the master
constexpr unsigned IRQ12_BIT = 0x10; // the mouse, at the slave

// The masks the scenario starts with (--pic-masks, else what a BIOS leaves).
std::pair<unsigned, unsigned> start_masks(const Scenario &scenario) {
    for (size_t i = 0; i + 1 < scenario.options.size(); ++i) {
        if (scenario.options[i] == "--pic-masks") {
            unsigned master = 0;
            unsigned slave = 0;
            std::sscanf(scenario.options[i + 1].c_str(), "%x:%x", &master, &slave);
            return {master, slave};
        }
    }
    return {0xB8, 0x8F};
}

// Either the interrupt controllers are never touched, or IRQ 1 and IRQ 12 are masked right
// before the first 8042 command and the masks put back as they were right after the last.
std::string irq_mask_problem(const Scenario &scenario, const std::string &trace) {
    const std::vector<TraceAccess> accesses = trace_accesses(trace);
    std::vector<size_t> pic;
    size_t first_command = accesses.size();
    size_t last_command = 0;
    for (size_t i = 0; i < accesses.size(); ++i) {
        if (accesses[i].port == PIC_MASTER || accesses[i].port == PIC_SLAVE) {
            pic.push_back(i);
        }
        if (accesses[i].port == KBC_COMMAND && accesses[i].direction == 'W') {
            first_command = std::min(first_command, i);
            last_command = i;
        }
    }
    if (pic.empty()) {
        return first_command == accesses.size() ? "" : "8042 commands with IRQ 1 unmasked";
    }
    const auto [master, slave] = start_masks(scenario);
    const std::vector<TraceAccess> expected = {{'R', PIC_MASTER, master},
                                               {'W', PIC_MASTER, master | IRQ1_BIT},
                                               {'R', PIC_SLAVE, slave},
                                               {'W', PIC_SLAVE, slave | IRQ12_BIT},
                                               {'R', PIC_MASTER, master | IRQ1_BIT},
                                               {'W', PIC_MASTER, master},
                                               {'R', PIC_SLAVE, slave | IRQ12_BIT},
                                               {'W', PIC_SLAVE, slave}};
    if (pic.size() != expected.size()) {
        return std::to_string(pic.size()) + " accesses to the interrupt controllers, not 8";
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        const TraceAccess &got = accesses[pic[i]];
        if (got.direction != expected[i].direction || got.port != expected[i].port ||
            got.value != expected[i].value) {
            return "interrupt controller access " + std::to_string(i + 1) + " is not the expected";
        }
    }
    if (first_command < pic[3] || (first_command != accesses.size() && last_command > pic[4])) {
        return "an 8042 command outside the masked stretch";
    }
    return "";
}

void compare_with_morvi_sim(const Scenario &scenario, const std::vector<std::string> &vpc_options) {
    const fs::path directory = testsupport::fresh_test_folder(MORVI_TEST_TMP);
    Scenario with_flash = scenario;
    if (scenario.old_flash.size != 0) {
        with_flash.options.insert(with_flash.options.end(), {"--flash-in", OLD_FLASH_NAME});
    }
    for (const char *folder : {"sim", "vpc"}) {
        fs::create_directory(directory / folder);
        std::ofstream(directory / folder / IMAGE_NAME, std::ios::binary)
            << image_bytes(scenario.image);
        write_job(directory / folder, scenario);
        if (scenario.old_flash.size != 0) {
            std::ofstream(directory / folder / OLD_FLASH_NAME, std::ios::binary)
                << image_bytes(scenario.old_flash);
        }
    }

    Scenario on_vpc = with_flash;
    on_vpc.options.insert(on_vpc.options.end(), vpc_options.begin(), vpc_options.end());
    const Outputs sim = run_one(directory / "sim", with_flash, "sim", {MORVI_SIM_PATH});
    const Outputs vpc = run_one(directory / "vpc", on_vpc, "vpc", {VPC_PATH, MORVI_EXE_PATH});

    EXPECT_EQ(sim.process.exit_status, vpc.process.exit_status) << "vpc's messages:\n"
                                                                << vpc.process.stderr_text;
    EXPECT_EQ(vpc.process.stderr_text, "");
    EXPECT_EQ(sim.process.stdout_text, vpc.process.stdout_text);
    EXPECT_EQ(vpctest::first_line_difference("--screen", sim.screen, vpc.screen, false), "");
    EXPECT_EQ(vpctest::first_line_difference("--trace", sim.trace, vpc.trace, true), "");
    EXPECT_EQ(vpctest::first_byte_difference("--stdout", sim.stdout_file, vpc.stdout_file), "");
    EXPECT_EQ(vpctest::first_byte_difference("--flash-out", sim.flash, vpc.flash), "");
    EXPECT_EQ(sim.wrote_file, vpc.wrote_file);
    EXPECT_EQ(
        vpctest::first_byte_difference("the written file", sim.written_file, vpc.written_file), "");
    EXPECT_EQ(record_without_time(sim.log), record_without_time(vpc.log));
    EXPECT_EQ(irq_mask_problem(scenario, sim.trace), "");
    EXPECT_FALSE(sim.screen.empty());
}

TEST(PowerCutDifferential, VpcLeavesTheFilesMorviSimLeaves) {
    const fs::path directory = testsupport::fresh_test_folder(MORVI_TEST_TMP);
    Scenario scenario = POWER_CUT;
    scenario.options.insert(scenario.options.end(), {"--flash-in", OLD_FLASH_NAME});
    for (const char *folder : {"sim", "vpc"}) {
        fs::create_directory(directory / folder);
        std::ofstream(directory / folder / IMAGE_NAME, std::ios::binary)
            << image_bytes(POWER_CUT.image);
        write_job(directory / folder, POWER_CUT);
        std::ofstream(directory / folder / OLD_FLASH_NAME, std::ios::binary)
            << image_bytes(POWER_CUT.old_flash);
    }
    const Outputs sim = run_one(directory / "sim", scenario, "sim", {MORVI_SIM_PATH});
    const Outputs vpc = run_one(directory / "vpc", scenario, "vpc", {VPC_PATH, MORVI_EXE_PATH});
    EXPECT_EQ(sim.process.exit_status, 72);
    EXPECT_EQ(vpc.process.exit_status, 72);
    EXPECT_EQ(vpctest::first_line_difference("--trace", sim.trace, vpc.trace, true), "");
    EXPECT_EQ(vpctest::first_byte_difference("--flash-out", sim.flash, vpc.flash), "");
    EXPECT_TRUE(vpc.wrote_file);
    EXPECT_EQ(
        vpctest::first_byte_difference("the written file", sim.written_file, vpc.written_file), "");
    EXPECT_EQ(sim.log, vpc.log);
    EXPECT_EQ(sim.log.find("result: "), std::string::npos) << "the run did not end";
    EXPECT_NE(sim.log.find("backup: SAVED.BIN 196608 bytes sha256 "), std::string::npos) << sim.log;
}

TEST_P(Differential, VpcLeavesWhatMorviSimLeaves) {
    compare_with_morvi_sim(GetParam(), {});
}

// A 386-aware BIOS or DOS may hand back any upper halves of the 32-bit registers and any FS and
// GS: the shipped binary must keep nothing there across a DOS or BIOS call.
TEST_P(Differential, VpcWithScrambledRegistersLeavesWhatMorviSimLeaves) {
    compare_with_morvi_sim(GetParam(), {"--scramble-registers"});
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Differential, ::testing::ValuesIn(SCENARIOS),
                         [](const ::testing::TestParamInfo<Scenario> &info) {
                             return std::string(info.param.name);
                         });

// A less kind PC than the emulators': keys typed ahead, an AT BIOS keyboard handler, the DOS
// version found. The shipped binary must leave exactly what morvi-sim leaves on the kind machine.
struct KindDifference {
    const char *name;
    std::vector<std::string> vpc_options;
    std::vector<std::string> tool_arguments;
};

const KindDifference KIND_DIFFERENCES[] = {
    {"ctrl_s_typed_ahead", {"--typeahead", "^S"}, image_only()},
    {"ctrl_c_typed_ahead", {"--typeahead", "^C"}, image_only()},
    {"ctrl_p_typed_ahead", {"--typeahead", "^P"}, image_only()},
    {"keys_then_ctrl_s_typed_ahead", {"--typeahead", "ab^S"}, image_only()},
    {"dos_3_1", {"--dos-version", "3.1"}, image_only()},
    {"dos_4_0_scrambled", {"--dos-version", "4.0", "--scramble-registers"}, image_only()},
};

void PrintTo(const KindDifference &c, std::ostream *out) {
    *out << c.name;
}

class UnkindMachine : public ::testing::TestWithParam<KindDifference> {};

TEST_P(UnkindMachine, LeavesWhatMorviSimLeavesOnAKindOne) {
    const KindDifference &c = GetParam();
    compare_with_morvi_sim(Scenario{c.name, {131072}, {}, c.tool_arguments}, c.vpc_options);
}

INSTANTIATE_TEST_SUITE_P(Machines, UnkindMachine, ::testing::ValuesIn(KIND_DIFFERENCES),
                         [](const ::testing::TestParamInfo<KindDifference> &info) {
                             return std::string(info.param.name);
                         });

// An AT BIOS's keyboard handler sends 0xAD and 0xAE itself: with IRQ 1 masked for the flash it
// runs only once the masks are back, after the tool's own 0xAE, and not in the middle. It runs
// once, for the interrupt the tool's 0xAD raised, and finds only the last byte of the keys typed
// during the flash, already drained (Ctrl's release: nothing to act on).
TEST(AtKeyboardBios, RunsItsHandlerOnlyAfterTheFlash) {
    struct Case {
        const char *keys;
        std::string handler;
    };
    const Case cases[] = {{"", "W 0064 AD\nR 0060 00\nW 0064 AE\n"},
                          {"ab^C^B^D", "W 0064 AD\nR 0060 9D\nW 0064 AE\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        Scenario scenario{"at_keyboard_bios", {131072}, {}, image_only()};
        if (*c.keys != '\0') {
            scenario.options = {"--keys-during-flash", c.keys};
        }
        const fs::path directory = testsupport::fresh_test_folder(MORVI_TEST_TMP);
        std::ofstream(directory / IMAGE_NAME, std::ios::binary) << image_bytes(scenario.image);
        Scenario on_vpc = scenario;
        on_vpc.options.push_back("--at-keyboard-bios");
        const Outputs sim = run_one(directory, scenario, "sim", {MORVI_SIM_PATH});
        const Outputs vpc = run_one(directory, on_vpc, "vpc", {VPC_PATH, MORVI_EXE_PATH});

        EXPECT_EQ(vpc.process.exit_status, 0) << vpc.process.stderr_text;
        EXPECT_EQ(
            vpctest::first_line_difference("--trace", sim.trace + c.handler, vpc.trace, false), "");
        EXPECT_EQ(vpctest::first_line_difference("--screen", sim.screen, vpc.screen, false), "");
        EXPECT_EQ(vpctest::first_byte_difference("--flash-out", sim.flash, vpc.flash), "");
    }
}

// Refused before the screen is cleared and before any port is read.
struct Refusal {
    const char *name;
    std::vector<std::string> vpc_options;
    std::string image_name;
    std::string output; // the redirected standard output
};

const char BANNER_TEXT[] = "Copyright (c) morvi contributors.\r\n"
                           "Program:MORVI.EXE    Tessaline EC flash tool.\r\n"
                           "Date:2010/03/18\r\nVersion:1.1\r\n\r\n\r\n";

std::string not_a_disk_file(const std::string &name) {
    return std::string(BANNER_TEXT) + "Input Filename: " + name +
           "\r\nUse port: 0x62/0x66\r\nERROR!! File " + name + " is not a disk file.\r\n";
}

const char NEEDS_DOS_3_1[] = "ERROR!! MORVI.EXE needs DOS 3.1 or later.\r\n";
const char NOT_UNDER_WINDOWS[] = "ERROR!! MORVI.EXE cannot run under Windows.\r\n";
const char PROBES_ONLY[] = "R 0062 00\nR 0066 00\nR 0064 1C\n";

const Refusal REFUSALS[] = {
    {"windows", {"--windows"}, IMAGE_NAME, NOT_UNDER_WINDOWS},
    {"nt_dos_box", {"--nt-dos-box"}, IMAGE_NAME, NOT_UNDER_WINDOWS},
    {"dos_3_0", {"--dos-version", "3.0"}, IMAGE_NAME, NEEDS_DOS_3_1},
    {"dos_2_11", {"--dos-version", "2.11"}, IMAGE_NAME, NEEDS_DOS_3_1},
    {"con", {}, "CON", not_a_disk_file("CON")},
    {"nul_with_extension", {}, "nul.bin", not_a_disk_file("nul.bin")},
    {"aux", {}, "AUX", not_a_disk_file("AUX")},
    {"com1_in_a_folder", {}, "C:\\DEV\\COM1.TXT", not_a_disk_file("C:\\DEV\\COM1.TXT")},
    {"lpt3", {}, "LPT3", not_a_disk_file("LPT3")},
    {"prn_scrambled", {"--scramble-registers"}, "PRN", not_a_disk_file("PRN")},
};

void PrintTo(const Refusal &c, std::ostream *out) {
    *out << c.name;
}

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, WithItsLineAndStatus2BeforeAnyPortIsWritten) {
    const Refusal &c = GetParam();
    Scenario scenario{c.name, {131072}, c.vpc_options, {c.image_name}};
    scenario.options.insert(scenario.options.end(), {"--stdout", "OUT.TXT"});
    const fs::path directory = testsupport::fresh_test_folder(MORVI_TEST_TMP);
    std::ofstream(directory / IMAGE_NAME, std::ios::binary) << image_bytes(scenario.image);
    const Outputs vpc = run_one(directory, scenario, "vpc", {VPC_PATH, MORVI_EXE_PATH});

    EXPECT_EQ(vpc.process.exit_status, 2) << vpc.process.stderr_text;
    EXPECT_EQ(vpc.stdout_file, c.output);
    const bool before_the_probes = c.image_name == IMAGE_NAME;
    EXPECT_EQ(vpc.trace, before_the_probes ? "" : PROBES_ONLY);
}

INSTANTIATE_TEST_SUITE_P(Machines, Refused, ::testing::ValuesIn(REFUSALS),
                         [](const ::testing::TestParamInfo<Refusal> &info) {
                             return std::string(info.param.name);
                         });

// Without --screen both print the final screen on standard output; --count must not add to it.
TEST(CountReport, GoesToStandardErrorAndLeavesTheScreenOnStandardOutput) {
    const fs::path directory = testsupport::fresh_test_folder(MORVI_TEST_TMP);
    std::ofstream(directory / IMAGE_NAME, std::ios::binary) << image_bytes({65536});

    const vpctest::ProcessResult sim =
        vpctest::run_process(directory.string(), {MORVI_SIM_PATH, "--", IMAGE_NAME});
    const vpctest::ProcessResult vpc = vpctest::run_process(
        directory.string(), {VPC_PATH, "--count", "--", MORVI_EXE_PATH, IMAGE_NAME});

    EXPECT_EQ(vpc.exit_status, 0);
    EXPECT_EQ(sim.stdout_text, vpc.stdout_text);
    const std::string &report = vpc.stderr_text;
    EXPECT_EQ(report.rfind("vpc: instructions: ", 0), 0u) << report;
    EXPECT_NE(report.find(" per data byte\nvpc: port accesses: "), std::string::npos) << report;
    // One block: 65,536 bytes programmed, 65,536 read back and 65,536 read again by the final
    // pass, the identity byte, and the data port read that comes before the first request.
    EXPECT_NE(report.find("\nvpc: data bytes: 196610\n"), std::string::npos) << report;
    // The break and critical-error handlers were installed (and, or vpc fails, put back).
    const std::string vectors = "\nvpc: vectors taken over: 1Bh 23h 24h\n";
    ASSERT_GE(report.size(), vectors.size());
    EXPECT_EQ(report.substr(report.size() - vectors.size()), vectors);
    fs::remove_all(directory);
}

// The idle count between read polls must be in the shipped binary, not optimised away: sixteen
// read waits that run out make 16 x 65,536 polls, each with a pause of 50 counting steps. One
// step is four instructions in MORVI.EXE (incw, movzwl, cmpw, jb on the stack slot of the volatile
// counter; llvm-objdump --triple=i386-unknown-unknown-code16 on dos/morvi_exe_file_elf.elf), so
// the pauses alone are 209,715,200 instructions of the 231 million the run takes. A pause half as
// long, or twice as long, leaves the run outside the bounds.
TEST(ReadPause, RunsItsFiftyStepsInTheShippedBinary) {
    const fs::path directory = testsupport::fresh_test_folder(MORVI_TEST_TMP);
    std::ofstream(directory / IMAGE_NAME, std::ios::binary) << image_bytes({65536});

    const vpctest::ProcessResult vpc =
        vpctest::run_process(directory.string(), {VPC_PATH, "--count", "--fault", "silent:0", "--",
                                                  MORVI_EXE_PATH, IMAGE_NAME});
    EXPECT_EQ(vpc.exit_status, 3);
    const std::string prefix = "vpc: instructions: ";
    ASSERT_EQ(vpc.stderr_text.rfind(prefix, 0), 0u) << vpc.stderr_text;
    const unsigned long long instructions = std::stoull(vpc.stderr_text.substr(prefix.size()));
    const unsigned long long instructions_per_step = 4;
    const unsigned long long pause_instructions = 16ull * 65536ull * 50ull * instructions_per_step;
    EXPECT_GE(instructions, pause_instructions);
    EXPECT_LT(instructions, pause_instructions * 3 / 2);
    fs::remove_all(directory);
}

// A program that sped the timer up leaves channel 0 with a smaller reload; the BIOS's is 65,536.
// MORVI.EXE's clock must never run fast on it: its delays and timeouts keep their length, and an
// EC whose erase takes 1.5 s is waited for, not taken for a dead one after a block was erased.
struct TimerCase {
    const char *name;
    const char *reload;
};

const TimerCase TIMER_CASES[] = {
    {"bios", "65536"}, {"sixteen_times", "4096"}, {"sixty_four_times", "1024"}};

void PrintTo(const TimerCase &c, std::ostream *out) {
    *out << c.name;
}

// The time of the first line that shows this access, in microseconds; -1 when none does.
long long access_time(const std::string &timed_trace, const std::string &access) {
    std::istringstream lines(timed_trace);
    for (std::string line; std::getline(lines, line);) {
        const size_t blank = line.find(' ');
        if (blank != std::string::npos && line.compare(blank + 1, access.size(), access) == 0) {
            return std::stoll(line.substr(0, blank));
        }
    }
    return -1;
}

Outputs run_on_timer(const TimerCase &c, std::vector<std::string> options) {
    const fs::path directory = testsupport::fresh_test_folder(MORVI_TEST_TMP);
    std::ofstream(directory / IMAGE_NAME, std::ios::binary) << image_bytes({131072});
    options.insert(options.begin(), {"--pit-reload", c.reload});
    return run_one(directory, Scenario{c.name, {131072}, options, image_only()}, "vpc",
                   {VPC_PATH, MORVI_EXE_PATH});
}

class FastTimer : public ::testing::TestWithParam<TimerCase> {};

TEST_P(FastTimer, KeepsTheSetUpAndLeaveDelaysAtTheirLength) {
    const Outputs vpc = run_on_timer(GetParam(), {"--trace-times"});
    EXPECT_EQ(vpc.process.exit_status, 0) << vpc.process.stderr_text;
    const long long disable = access_time(vpc.trace, "W 0064 AD");
    const long long leave = access_time(vpc.trace, "W 0066 FE");
    const long long enable = access_time(vpc.trace, "W 0064 AE");
    ASSERT_TRUE(disable >= 0 && leave >= 0 && enable >= 0) << vpc.trace.substr(0, 400);
    EXPECT_GE(disable, 200000) << "the 200 ms before 0xAD";
    EXPECT_GE(enable - leave, 100000) << "the 100 ms between the leave byte and 0xAE";
}

TEST_P(FastTimer, WaitsForAnEraseOfOneAndAHalfSeconds) {
    const Outputs vpc = run_on_timer(GetParam(), {"--erase-latency", "1500000"});
    EXPECT_EQ(vpc.process.exit_status, 0) << vpc.process.stderr_text;
    EXPECT_NE(vpc.screen.find("EC rom flash ok."), std::string::npos) << vpc.screen;
    EXPECT_TRUE(vpc.flash.substr(0, 131072) == image_bytes({131072}))
        << "the flash is not the image";
}

INSTANTIATE_TEST_SUITE_P(Timers, FastTimer, ::testing::ValuesIn(TIMER_CASES),
                         [](const ::testing::TestParamInfo<TimerCase> &info) {
                             return std::string(info.param.name);
                         });

// --shared-drives reaches the rig's DOS: a backup on B: of an image on A: is refused before any
// port is read or any file is created.
TEST(SharedDrives, TheOptionGivesTheRigsDosItsDriveMap) {
    const fs::path directory = testsupport::fresh_test_folder(MORVI_TEST_TMP);
    std::ofstream(directory / "A:IMAGE.BIN", std::ios::binary) << image_bytes({65536});
    const Scenario scenario{
        "shared", {65536}, {"--shared-drives", "AB"}, {"A:IMAGE.BIN", "/B:B:SAVED.BIN"}};
    const Outputs vpc = run_one(directory, scenario, "vpc", {VPC_PATH, MORVI_EXE_PATH});
    EXPECT_EQ(vpc.process.exit_status, 2) << vpc.process.stderr_text;
    EXPECT_NE(vpc.screen.find(
                  "\nERROR!! Drives A: and B: are one drive; use one letter for all files.\n"),
              std::string::npos)
        << vpc.screen;
    EXPECT_EQ(vpc.trace, "");
    EXPECT_FALSE(fs::exists(directory / "B:SAVED.BIN"));
}

// A reload of 8 or less slows MORVI.EXE's clock without limit (at 2 every latch reads the same
// count), so each wait and delay ends after its count of port reads: never before its time, as
// an access takes at least 1 us, and never much later, the clock reads between (three accesses
// every 256 status reads) aside.
struct SlowedClockCase {
    const char *name;
    const char *reload;
    const char *fault; // --fault, or ""
    int status;
    const char *line;
    const char *from; // the span measured: from the first access of one trace line
    const char *to;   // to the first of another
    long long least_us;
    long long most_us;
};

const char FLASH_OK_LINE[] = "EC rom flash ok. Please remove all power source to reset EC.";
const char EC_SILENT_LINE[] = "ERROR!! EC does not respond.";
// The 100 ms between the leave request and 0xAE.
const long long TEARDOWN_US = 100000;
const long long SLACK_US = 1000;
// The EC's write wait: 10 s of status reads and a latched clock read every 256 of them.
const long long EC_WAIT_US = 10000000;
const long long EC_WAIT_MOST_US = EC_WAIT_US * 259 / 256;
const long long KBC_WAIT_US = 1000000;

const SlowedClockCase SLOWED_CLOCK_CASES[] = {
    {"reload_2", "2", "", 0, FLASH_OK_LINE, "W 0066 FE", "W 0064 AE", TEARDOWN_US,
     TEARDOWN_US + SLACK_US},
    {"reload_4", "4", "", 0, FLASH_OK_LINE, "W 0066 FE", "W 0064 AE", TEARDOWN_US,
     TEARDOWN_US + SLACK_US},
    {"reload_8", "8", "", 0, FLASH_OK_LINE, "W 0066 FE", "W 0064 AE", TEARDOWN_US,
     TEARDOWN_US + SLACK_US},
    // The erase of block 0 is never taken; the leave request is not sent to a silent EC.
    {"reload_2_stuck_ec", "2", "stuck-ibf:0", 3, EC_SILENT_LINE, "W 0066 01", "W 0064 AE",
     EC_WAIT_US + TEARDOWN_US, EC_WAIT_MOST_US + TEARDOWN_US + SLACK_US},
    {"reload_4_stuck_ec", "4", "stuck-ibf:0", 3, EC_SILENT_LINE, "W 0066 01", "W 0064 AE",
     EC_WAIT_US + TEARDOWN_US, EC_WAIT_MOST_US + TEARDOWN_US + SLACK_US},
    {"reload_8_stuck_ec", "8", "stuck-ibf:0", 3, EC_SILENT_LINE, "W 0066 01", "W 0064 AE",
     EC_WAIT_US + TEARDOWN_US, EC_WAIT_MOST_US + TEARDOWN_US + SLACK_US},
    // The 8042 never takes 0xAD: from IRQ 12 masked to the masks put back.
    {"reload_2_stuck_8042", "2", "kbc-stuck:1", 2, "ERROR!! Port 60/64 does not respond.",
     "W 00A1 9F", "R 0021 BA", KBC_WAIT_US, KBC_WAIT_US * 259 / 256 + SLACK_US},
};

void PrintTo(const SlowedClockCase &c, std::ostream *out) {
    *out << c.name;
}

class SlowedClock : public ::testing::TestWithParam<SlowedClockCase> {};

TEST_P(SlowedClock, EndsEveryWaitAndDelayWithinItsCountOfReads) {
    const SlowedClockCase &c = GetParam();
    std::vector<std::string> options = {"--trace-times"};
    if (*c.fault != '\0') {
        options.insert(options.end(), {"--fault", c.fault});
    }
    const Outputs vpc = run_on_timer(TimerCase{c.name, c.reload}, options);
    EXPECT_EQ(vpc.process.exit_status, c.status) << vpc.process.stderr_text;
    EXPECT_NE(vpc.screen.find(c.line), std::string::npos) << vpc.screen;
    // The 200 ms before the 8042's wait, from the start.
    const long long masked = access_time(vpc.trace, "W 00A1 9F");
    EXPECT_GE(masked, 200000);
    EXPECT_LE(masked, 200000 + SLACK_US);
    const long long from = access_time(vpc.trace, c.from);
    const long long to = access_time(vpc.trace, c.to);
    ASSERT_TRUE(from >= 0 && to >= 0) << vpc.trace.substr(0, 400);
    EXPECT_GE(to - from, c.least_us);
    EXPECT_LE(to - from, c.most_us);
}

INSTANTIATE_TEST_SUITE_P(Timers, SlowedClock, ::testing::ValuesIn(SLOWED_CLOCK_CASES),
                         [](const ::testing::TestParamInfo<SlowedClockCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
