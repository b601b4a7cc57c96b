// MORVI.EFI under QEMU with OVMF and its UEFI shell. A stand-in EC made of isa-debugcon devices
// sits on the EC's ports: its command port always reads 0xE9 (output buffer full, input buffer
// empty), its data port a fixed byte, and every byte written lands in a file. So an image made
// of that fixed byte flashes and verifies, any other image never verifies, and the fixed byte
// is also the flash identity. Each boot runs several cases from one startup.nsh; the slow and
// risky ones come last, so that a hang hides as little as possible. One boot is cut short as by
// a power cut, right when the flash's first erase request reaches the stand-in EC.
#include "qemu_checks.h"
#include "qemu_session.h"
#include "request_stream.h"
#include "shell_text.h"
#include "terminal_screen.h"
#include "tests/support/test_folder.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const int BOOT_TIMEOUT_SECONDS = 150;
const uint8_t STATUS_READY = 0xE9; // OBF set, IBF clear
const char FIRMWARE_CONSOLE_ONLY[] = "";
const char ASCII_REDIRECTION[] = ">a ";
const char ASCII_PIPE[] = "|a ";
const char NUL_REDIRECTION[] = "> NUL"; // its lines go nowhere to read back
// The second command of a pipe, which keeps what the first wrote into it (UCS-2, as for `>`).
const char INTO_A_PIPE[] = "| PIPECOPY.EFI PIPE.TXT";

const std::vector<std::string> &BANNER = testsupport::BANNER_ROWS;
const std::vector<std::string> &USAGE = testsupport::USAGE_ROWS;
const std::vector<std::string> &HELP = testsupport::HELP_ROWS;
const char FLASH_OK[] = "EC rom flash ok. Please remove all power source to reset EC.";
const char VERIFY_OK[] = "EC rom verify ok. Please remove all power source to reset EC.";
const char READ_OK[] = "EC rom read ok. Please remove all power source to reset EC.";
const char POWER_LINE[] = "Please remove all power source to reset EC.";
// On the disk before the boot, so that a /B naming it must leave it as it is.
const char OLD_BACKUP_NAME[] = "OLD.BAK";
const char OLD_BACKUP_BYTES[] = "an older backup\r\n";
// The System Information OVMF's SMBIOS table names in the boot with an EC, and /I's line of it.
const char SMBIOS_MAKER[] = "Tessaline Labs";
const char SMBIOS_MODEL[] = "EC-Bench 2";
const char SMBIOS_SERIAL[] = "TB0042A7";
const char MACHINE_LINE[] = "Machine: Tessaline Labs EC-Bench 2, serial TB0042A7";
const char MISSING[] = "<missing>"; // what QemuSession::disk_file gives for no file
// More than the FAT disk has free once the other cases wrote theirs.
const int BLOCKS_BEYOND_THE_DISK = 48;
// An image this long fits on the 2880 KiB disk, but not twice: its backup finds no room.
const char HALF_DISK_IMAGE[] = "IMGHALF.BIN";
const int BLOCKS_HALF_THE_DISK = 24;
// An image that pair 0 would flash, named again as the log in the ways the shell resolves; and
// one with a long name, which mtools gives the 8.3 alias ECIMAG~1.BIN.
const char LOG_TARGET_IMAGE[] = "EC.BIN";
const char LONG_NAMED_IMAGE[] = "ECIMAGELONG.BIN";
const int LOG_TARGET_BLOCKS = 1;
// A job as an editor saves it in Unicode: the little-endian mark, then UTF-16.
const char UNICODE_JOB[] = "UNICODE.JOB";

struct EcPorts {
    uint16_t data;
    uint16_t command;
    const char *line;
    uint8_t fixed_byte; // what the stand-in EC's data port reads
};

const EcPorts PAIRS[] = {
    {0x62, 0x66, "Use port: 0x62/0x66", 0x5A},
    {0x68, 0x6C, "Use port: 0x68/0x6c", FLASH_ID_SST},
    {0x299, 0x29A, "Use port: 0x299/0x29a", 0x3C},
};
const int NO_PAIR = -1;

std::vector<std::string> banner_then(std::vector<std::string> lines) {
    std::vector<std::string> all = BANNER;
    all.insert(all.end(), lines.begin(), lines.end());
    return all;
}

std::vector<std::string> run_lines(const char *image, int pair, std::vector<std::string> lines) {
    std::vector<std::string> all = {std::string("Input Filename: ") + image, PAIRS[pair].line};
    all.insert(all.end(), lines.begin(), lines.end());
    return banner_then(all);
}

// The start-up lines, which the screen shows whatever the shell did with standard output: the
// banner, the image (null for the forms that name none) and the port.
std::vector<std::string> startup_rows(const char *image, int pair) {
    std::vector<std::string> rows = BANNER;
    if (image != nullptr) {
        rows.push_back(std::string("Input Filename: ") + image);
    }
    rows.push_back(PAIRS[pair].line);
    return rows;
}

// Below `above`, the Verify row of a verify-only run (row 12).
std::vector<std::string> verify_row(std::vector<std::string> above, const std::string &marks) {
    above.resize(11);
    above.push_back("Verify  :" + marks);
    return above;
}

// The progress rows as the screen shows them, below `above` (rows 1 to 9).
std::vector<std::string> progress_rows(std::vector<std::string> above, const std::string &erase,
                                       const std::string &program, const std::string &verify) {
    above.resize(9);
    above.push_back("Erase   :" + erase);
    above.push_back("Program :" + program);
    above.push_back("Verify  :" + verify);
    return above;
}

// Each case writes its lines where its redirection says (with FIRMWARE_CONSOLE_ONLY, to the
// screen) and its %lasterror% to STn.TXT.
struct UefiCase {
    const char *name;
    const char *arguments;
    const char *redirection; // as typed after the arguments
    std::vector<std::string> lines;
    const char *status;
    // The pair whose ports the run used (NO_PAIR: none) and what its two ports received.
    int pair;
    std::string command_stream;
    std::string data_stream;
    // The screen's first rows once the run ended; empty when the shell's prompt lands on them.
    std::vector<std::string> screen;
    // A file the run writes (null: none) and what it must hold on the disk after the boot.
    const char *written_name = nullptr;
    std::string written_bytes = "";
};

std::string utf16_saved(const std::string &text) {
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

std::vector<std::string> with_read_row(std::vector<std::string> above, const std::string &marks) {
    above.resize(8);
    above.push_back("Read    :" + marks);
    return above;
}

// The forms beyond flashing, all on pair 1, whose fixed byte is also the flash identity.
std::vector<UefiCase> form_cases(void) {
    const uint8_t byte_1 = PAIRS[1].fixed_byte;
    return {
        {"help_alone_touches_no_port",
         " /?",
         "> OUT6.TXT",
         banner_then(HELP),
         "0x0",
         NO_PAIR,
         "",
         "",
         {}},
        {"backup_that_exists_sends_nothing_and_keeps_it",
         " IMGBF.BIN 1 /B:OLD.BAK",
         "> OUT7.TXT",
         run_lines("IMGBF.BIN", 1, {"ERROR!! File OLD.BAK already exists."}),
         "0x2",
         1,
         "",
         "",
         {},
         OLD_BACKUP_NAME,
         OLD_BACKUP_BYTES},
        // Nothing is sent and the image stays as it was: a record appended to it would be
        // flashed with it next time.
        {"log_named_with_the_mapping_is_the_image",
         " EC.BIN /L:fs0:\\ec.bin",
         "> OUT20.TXT",
         run_lines(LOG_TARGET_IMAGE, 0, {"ERROR!! Log fs0:\\ec.bin is one of the run's files."}),
         "0x2",
         0,
         "",
         "",
         {},
         LOG_TARGET_IMAGE,
         image_of(PAIRS[0].fixed_byte, LOG_TARGET_BLOCKS)},
        {"log_named_from_the_current_folder_is_the_image",
         " EC.BIN /L:.\\EC.BIN",
         "> OUT21.TXT",
         run_lines(LOG_TARGET_IMAGE, 0, {"ERROR!! Log .\\EC.BIN is one of the run's files."}),
         "0x2",
         0,
         "",
         "",
         {},
         LOG_TARGET_IMAGE,
         image_of(PAIRS[0].fixed_byte, LOG_TARGET_BLOCKS)},
        // The paths differ; the file information names both with the long name.
        {"log_named_by_the_images_8_3_alias_is_the_image",
         " ECIMAGELONG.BIN /L:ECIMAG~1.BIN",
         "> OUT22.TXT",
         run_lines(LONG_NAMED_IMAGE, 0, {"ERROR!! Log ECIMAG~1.BIN is one of the run's files."}),
         "0x2",
         0,
         "",
         "",
         {},
         LONG_NAMED_IMAGE,
         image_of(PAIRS[0].fixed_byte, LOG_TARGET_BLOCKS)},
        // Neither is there yet: their paths are one once case is left aside.
        {"log_named_as_the_new_backup_in_other_case_is_the_backup",
         " EC.BIN /B:NEWLOG.BAK /L:newlog.bak",
         "> OUT24.TXT",
         run_lines(LOG_TARGET_IMAGE, 0, {"ERROR!! Log newlog.bak is one of the run's files."}),
         "0x2",
         0,
         "",
         "",
         {},
         "NEWLOG.BAK",
         MISSING},
        {"job_saved_as_unicode_is_refused",
         " /J:UNICODE.JOB",
         "> OUT23.TXT",
         banner_then(
             {"ERROR!! Job UNICODE.JOB is saved as Unicode; save it as plain text (ANSI)."}),
         "0x1",
         NO_PAIR,
         "",
         "",
         {}},
        {"identify_prints_the_fixed_byte_as_sst",
         " /I 1",
         "> OUT8.TXT",
         // A machine that was never flashed over the network keeps no note.
         banner_then({PAIRS[1].line, "Flash ID: 0xBF (SST)", MACHINE_LINE, "Last flash: none.",
                      POWER_LINE}),
         "0x0",
         1,
         session_of(""),
         "",
         {}},
        {"verify_of_the_fixed_byte_is_ok", " IMGBF.BIN 1 /V", "> OUT9.TXT",
         run_lines("IMGBF.BIN", 1, {VERIFY_OK}), "0x0", 1, verify_only(2), "",
         verify_row(startup_rows("IMGBF.BIN", 1), "**")},
        // The screen is not the shell's console wrapper of NUL: it shows the run.
        {"verify_with_its_lines_to_nul_still_shows_its_screen", " IMGBF.BIN 1 /V", NUL_REDIRECTION,
         run_lines("IMGBF.BIN", 1, {VERIFY_OK}), "0x0", 1, verify_only(2), "",
         verify_row(startup_rows("IMGBF.BIN", 1), "**")},
        // The shell leaves ConOut to the console for a pipe: the lines must go into the pipe.
        // The status is the last command's, the copy's.
        {"verify_with_its_lines_into_a_pipe", " IMGBF.BIN 1 /V", INTO_A_PIPE,
         run_lines("IMGBF.BIN", 1, {VERIFY_OK}), "0x0", 1, verify_only(2), "",
         verify_row(startup_rows("IMGBF.BIN", 1), "**")},
        {"verify_of_another_image_differs", " IMG00.BIN 1 /V", "> OUT10.TXT",
         run_lines("IMG00.BIN", 1, {"ERROR!! Block 0 differs from the image."}), "0x4", 1,
         verify_only(1), "", verify_row(startup_rows("IMG00.BIN", 1), "X")},
        // The shell opens ">i" as its own standard input, here a file it reads as text: no disk
        // file, and the handle stays the shell's, which closes it after the command.
        {"image_named_as_the_shells_standard_input_is_refused_and_left_open",
         " \">i\" 1 /V",
         "< IMGBF.BIN > OUT19.TXT",
         run_lines(">i", 1, {"ERROR!! File >i is not a disk file."}),
         "0x2",
         1,
         "",
         "",
         {}},
        {"read_64k_into_a_new_file", " /R:READ.BIN /S:64K 1", "> OUT11.TXT",
         banner_then({PAIRS[1].line, READ_OK}), "0x0", 1, session_of(read_twice(1)), "",
         with_read_row(startup_rows(nullptr, 1), "*"), "READ.BIN", image_of(byte_1, 1)},
        {"changed_only_leaves_equal_blocks_untouched", " IMGBF.BIN 1 /C", "> OUT12.TXT",
         run_lines("IMGBF.BIN", 1, {FLASH_OK}), "0x0", 1, verify_only(2), "",
         progress_rows(with_read_row(startup_rows("IMGBF.BIN", 1), "**"), "--", "--", "**")},
        // The backup's session, then the flash's; "/" in both names is taken as "\".
        {"backup_then_flash_with_slashes_in_the_names", " DIR/IMGBF.BIN 1 /B:DIR/NEW.BAK",
         "> OUT13.TXT", run_lines("DIR/IMGBF.BIN", 1, {FLASH_OK}), "0x0", 1,
         backed_up_flash(2, byte_1), image_of(byte_1, 2),
         progress_rows(with_read_row(startup_rows("DIR/IMGBF.BIN", 1), "**"), "**", "**", "**"),
         "DIR/NEW.BAK", image_of(byte_1, 2)},
        {"backup_onto_a_device_sends_nothing",
         " IMGBF.BIN 1 /B:NUL",
         "> OUT14.TXT",
         run_lines("IMGBF.BIN", 1, {"ERROR!! File NUL is not a disk file."}),
         "0x2",
         1,
         "",
         "",
         {}},
        {"read_into_a_folder_that_is_not_there_sends_nothing",
         " /R:NODIR\\R.BIN /S:64K 1",
         "> OUT15.TXT",
         banner_then({PAIRS[1].line, "ERROR!! File NODIR\\R.BIN cannot be created."}),
         "0x2",
         1,
         "",
         "",
         {}},
        // The volume's free room is asked for before anything is sent or made: too little
        // ends the run, and no file is left.
        {"read_onto_a_full_disk_sends_nothing_and_makes_no_file",
         " /R:BIG.BIN /S:3M 1",
         "> OUT16.TXT",
         banner_then({PAIRS[1].line, "ERROR!! Not enough room on the disk for BIG.BIN."}),
         "0x2",
         1,
         "",
         "",
         {},
         "BIG.BIN",
         MISSING},
        // The image flashes on the stand-in EC, so a backup that did not stop the run first
        // would show as requests.
        {"backup_with_no_room_sends_nothing_and_makes_no_file",
         " IMGHALF.BIN 1 /B:NOROOM.BAK",
         "> OUT18.TXT",
         run_lines(HALF_DISK_IMAGE, 1, {"ERROR!! Not enough room on the disk for NOROOM.BAK."}),
         "0x2",
         1,
         "",
         "",
         {},
         "NOROOM.BAK",
         MISSING},
        // The stand-in EC reads its fixed byte back: an image of 0x00 never verifies, the
        // backup of the fixed byte does, written back from memory at the raised priority.
        {"block_never_verifies_then_the_backup_is_written_back", " IMG00.BIN 1 /B:UNDO.BAK",
         "> OUT17.TXT",
         run_lines("IMG00.BIN", 1,
                   {"ERROR!! Block 0 verify failed.", "EC rom restored from UNDO.BAK."}),
         "0x5", 1, block_0_restored(byte_1),
         image_of(0x00, MAX_BLOCK_ATTEMPTS) + image_of(byte_1, 1),
         progress_rows(with_read_row(startup_rows("IMG00.BIN", 1), "*"), "*", "*", "*"), "UNDO.BAK",
         image_of(byte_1, 1)},
    };
}

std::vector<UefiCase> cases_with_ec(void) {
    const uint8_t byte_0 = PAIRS[0].fixed_byte;
    const uint8_t byte_1 = PAIRS[1].fixed_byte;
    const uint8_t byte_2 = PAIRS[2].fixed_byte;
    std::vector<std::string> screen_1 =
        progress_rows(run_lines("IMGBF.BIN", 1, {}), "**", "**", "**");
    screen_1.push_back("");
    screen_1.push_back(FLASH_OK);
    std::vector<UefiCase> cases = {
        {"no_argument", "", "> OUT1.TXT", banner_then(USAGE), "0x1", NO_PAIR, "", "", {}},
        {"two_blocks_verify_option_left_out", " IMG5A.BIN", "> OUT2.TXT",
         run_lines("IMG5A.BIN", 0, {FLASH_OK}), "0x0", 0, verified_flash(2, byte_0),
         image_of(byte_0, 2), progress_rows(startup_rows("IMG5A.BIN", 0), "**", "**", "**")},
        {"flash_with_a_record", " IMG5A.BIN /L:RUN.LOG", "> OUTLOG.TXT",
         run_lines("IMG5A.BIN", 0, {FLASH_OK}), "0x0", 0, verified_flash(2, byte_0),
         image_of(byte_0, 2), progress_rows(startup_rows("IMG5A.BIN", 0), "**", "**", "**")},
        {"identity_bf_selects_aai_program_on_the_screen",
         " IMGBF.BIN 1",
         FIRMWARE_CONSOLE_ONLY,
         {},
         "0x0",
         1,
         verified_flash(2, byte_1),
         image_of(byte_1, 2),
         screen_1},
        {"missing_file_sends_nothing",
         " NOFILE.BIN 0",
         ">a OUT4.TXT",
         run_lines("NOFILE.BIN", 0, {"ERROR!! File NOFILE.BIN does not exist."}),
         "0x2",
         0,
         "",
         "",
         {}},
        // 31 + 9: the failure mark of the tenth attempt.
        {"block_never_verifies_option_2", " IMG00.BIN 2", "> OUT5.TXT",
         run_lines("IMG00.BIN", 2, {"ERROR!! Block 0 verify failed."}), "0x3", 2,
         block_0_never_verifies(byte_2), image_of(0x00, MAX_BLOCK_ATTEMPTS),
         progress_rows(startup_rows("IMG00.BIN", 2), "*", "*", "(")},
    };
    // Before the last: a hang there hides as little as possible.
    std::vector<UefiCase> forms = form_cases();
    cases.insert(cases.end() - 1, forms.begin(), forms.end());
    return cases;
}

std::vector<UefiCase> cases_without_ec(void) {
    std::vector<UefiCase> cases;
    const char *errors[] = {"ERROR!! Port 0x66 0x62 does not open.",
                            "ERROR!! Port 0x6C 0x68 does not open.",
                            "ERROR!! Port 0x29A 0x299 does not open."};
    const char *arguments[] = {" IMG.BIN", " IMG.BIN 1", " IMG.BIN 2"};
    const char *outputs[] = {"> OUT1.TXT", ">a OUT2.TXT", "> OUT3.TXT"};
    for (int pair = 0; pair < 3; ++pair) {
        cases.push_back({"no_ec_option",
                         arguments[pair],
                         outputs[pair],
                         run_lines("IMG.BIN", pair, {errors[pair]}),
                         "0x2",
                         pair,
                         "",
                         "",
                         {}});
    }
    return cases;
}

std::string status_file(size_t index) {
    return "ST" + std::to_string(index + 1) + ".TXT";
}

std::string marker(size_t index) {
    return "MARK" + std::to_string(index + 1) + "X";
}

// The serial console from a case's marker to the next one's.
std::string console_of_case(const std::string &serial, size_t index) {
    size_t echoed = serial.find(marker(index));
    size_t printed = echoed == std::string::npos ? echoed : serial.find(marker(index), echoed + 1);
    if (printed == std::string::npos) {
        return "";
    }
    size_t next = serial.find(marker(index + 1), printed);
    return serial.substr(printed, next == std::string::npos ? next : next - printed);
}

// One boot per suite, shared by its tests.
struct Boot {
    std::unique_ptr<QemuSession> session;
    bool ran = false;
    std::string problem;
};

void add_cases(QemuSession *session, const std::vector<UefiCase> &cases) {
    for (size_t i = 0; i < cases.size(); ++i) {
        session->add_command("echo " + marker(i));
        std::string redirection = cases[i].redirection;
        session->add_command(std::string("MORVI.EFI") + cases[i].arguments +
                             (redirection.empty() ? "" : " " + redirection));
        session->add_command("echo %lasterror% > " + status_file(i));
    }
    session->add_command("echo " + marker(cases.size()));
}

void start_boot(Boot *boot, const std::string &name, const std::vector<UefiCase> &cases,
                bool with_ec) {
    boot->session =
        std::make_unique<QemuSession>(testsupport::fresh_process_folder(UEFI_TEST_TMP, name));
    QemuSession *session = boot->session.get();
    std::string program = file_bytes(MORVI_EFI_FILE);
    session->add_file("MORVI.EFI", program);
    if (with_ec) {
        session->add_file("IMG5A.BIN", image_of(PAIRS[0].fixed_byte, 2));
        session->add_file("IMGBF.BIN", image_of(PAIRS[1].fixed_byte, 2));
        session->add_file("DIR/IMGBF.BIN", image_of(PAIRS[1].fixed_byte, 2));
        session->add_file("PIPECOPY.EFI", file_bytes(PIPE_COPY_FILE));
        session->add_file("IMG00.BIN", image_of(0x00, 1));
        session->add_file(OLD_BACKUP_NAME, OLD_BACKUP_BYTES);
        session->add_file(HALF_DISK_IMAGE, image_of(PAIRS[1].fixed_byte, BLOCKS_HALF_THE_DISK));
        session->add_file(LOG_TARGET_IMAGE, image_of(PAIRS[0].fixed_byte, LOG_TARGET_BLOCKS));
        session->add_file(LONG_NAMED_IMAGE, image_of(PAIRS[0].fixed_byte, LOG_TARGET_BLOCKS));
        session->add_file(UNICODE_JOB, utf16_saved("image = EC.BIN\r\n"));
        session->set_smbios_system(SMBIOS_MAKER, SMBIOS_MODEL, SMBIOS_SERIAL);
    } else {
        session->add_file("IMG.BIN", image_of(PAIRS[0].fixed_byte, 1));
    }
    // Without an EC only the data ports answer (reading 0x00), to show that nothing is written.
    for (const EcPorts &pair : PAIRS) {
        session->add_recording_port(pair.data, with_ec ? pair.fixed_byte : 0x00);
        if (with_ec) {
            session->add_recording_port(pair.command, STATUS_READY);
        }
    }
    session->trace_8042();
    add_cases(session, cases);
    boot->ran = session->run(BOOT_TIMEOUT_SECONDS, &boot->problem);
}

std::string expected_stream(const std::vector<UefiCase> &cases, int pair, bool command) {
    std::string stream;
    for (const UefiCase &c : cases) {
        if (c.pair == pair) {
            stream += command ? c.command_stream : c.data_stream;
        }
    }
    return stream;
}

void check_case(const Boot &boot, const std::vector<UefiCase> &cases, size_t index) {
    const UefiCase &c = cases[index];
    SCOPED_TRACE(std::string(c.name) + ": MORVI.EFI" + c.arguments);
    EXPECT_EQ(from_ucs2(boot.session->disk_file(status_file(index))),
              std::string(c.status) + "\r\n");
    std::string redirection = c.redirection;
    if (!redirection.empty() && redirection != NUL_REDIRECTION) {
        std::string bytes = boot.session->disk_file(redirection.substr(redirection.rfind(' ') + 1));
        bool ascii =
            redirection.rfind(ASCII_REDIRECTION, 0) == 0 || redirection.rfind(ASCII_PIPE, 0) == 0;
        EXPECT_EQ(lines_of(ascii ? bytes : from_ucs2(bytes)), c.lines);
    }
    if (!c.screen.empty()) {
        std::string console = console_of_case(boot.session->serial_output(), index);
        EXPECT_EQ(terminal_rows(console, c.screen.size()), c.screen);
        // Once the rows are drawn, a redirected line goes only where the shell sent it.
        if (!redirection.empty()) {
            EXPECT_EQ(console.find(c.lines.back()), std::string::npos) << c.lines.back();
        }
    }
    if (c.written_name != nullptr) {
        EXPECT_EQ(stream_difference(boot.session->disk_file(c.written_name), c.written_bytes), "")
            << c.written_name;
    }
}

void check_ports(const Boot &boot, const std::vector<UefiCase> &cases, bool with_ec) {
    for (int pair = 0; pair < 3; ++pair) {
        SCOPED_TRACE(PAIRS[pair].line);
        EXPECT_EQ(stream_difference(boot.session->port_bytes(PAIRS[pair].data),
                                    expected_stream(cases, pair, false)),
                  "");
        if (with_ec) {
            EXPECT_EQ(stream_difference(boot.session->port_bytes(PAIRS[pair].command),
                                        expected_stream(cases, pair, true)),
                      "");
        }
    }
}

// Each EC session enters flash-update mode once.
size_t sessions_in(const std::string &command_stream) {
    size_t count = 0;
    for (size_t at = command_stream.find(enter_and_read_id()); at != std::string::npos;
         at = command_stream.find(enter_and_read_id(), at + 1)) {
        ++count;
    }
    return count;
}

const char KBC_DISABLE[] = "pckbd_kbd_write_command 0xad";
const char KBC_ENABLE[] = "pckbd_kbd_write_command 0xae";
const char KBC_COMMAND_WRITE[] = "pckbd_kbd_write_command";
const char KBC_STATUS_READ[] = "pckbd_kbd_read_status";

// Every 8042 access from one of our 0xAD to the 0xAE after it, the event names alone. A run of
// 0xAD that another command follows is the firmware's own start-up and is left out.
std::vector<std::vector<std::string>>
accesses_while_disabled(const std::vector<std::string> &trace) {
    std::vector<std::vector<std::string>> spans;
    bool inside = false;
    std::vector<std::string> span;
    for (const std::string &line : trace) {
        if (line == KBC_ENABLE && inside) {
            spans.push_back(span);
            inside = false;
        } else if (line == KBC_DISABLE) {
            inside = true;
            span.clear();
        } else if (line.rfind(KBC_COMMAND_WRITE, 0) == 0) {
            inside = false;
        } else if (inside) {
            span.push_back(line.substr(0, line.find(' ')));
        }
    }
    return spans;
}

class MorviEfiWithEc : public ::testing::Test {
  protected:
    static Boot boot;
    static std::vector<UefiCase> cases;
    static void SetUpTestSuite() {
        cases = cases_with_ec();
        start_boot(&boot, "with_ec", cases, true);
    }
};
Boot MorviEfiWithEc::boot;
std::vector<UefiCase> MorviEfiWithEc::cases;

class MorviEfiWithoutEc : public ::testing::Test {
  protected:
    static Boot boot;
    static std::vector<UefiCase> cases;
    static void SetUpTestSuite() {
        cases = cases_without_ec();
        start_boot(&boot, "without_ec", cases, false);
    }
};
Boot MorviEfiWithoutEc::boot;
std::vector<UefiCase> MorviEfiWithoutEc::cases;

TEST_F(MorviEfiWithEc, EveryCaseEndsWithItsLinesScreenAndStatus) {
    EXPECT_TRUE(boot.ran) << boot.problem;
    for (size_t i = 0; i < cases.size(); ++i) {
        check_case(boot, cases, i);
    }
}

// The record of the flash in RUN.LOG, its head written before the session and its tail at the
// normal priority after it; the date and time are the firmware's clock's, and the seconds two
// readings of it apart, those of a boot without KVM.
TEST_F(MorviEfiWithEc, AFlashWithLAppendsItsRecordToTheLog) {
    ASSERT_TRUE(boot.ran) << boot.problem;
    const std::string log = boot.session->disk_file("RUN.LOG");
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = log.find("\r\n"); end != std::string::npos; end = log.find("\r\n", start)) {
        lines.push_back(log.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, log.size()) << "the log ends inside a line";
    // Each line by its label, and the labels in the record's order: a line added later moves no
    // check onto another line.
    std::map<std::string, std::string> by_label;
    std::vector<std::string> labels;
    for (const std::string &line : lines) {
        const size_t end = line.rfind("===", 0) == 0 ? 3 : line.find(": ");
        ASSERT_NE(end, std::string::npos) << line;
        labels.push_back(line.substr(0, end));
        by_label[labels.back()] = line.substr(end == 3 ? 0 : end + 2);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"===", "command", "machine", "image", "ec",
                                                "blocks", "time", "result"}))
        << log;
    const std::string heading = "=== morvi " MORVI_VERSION " ";
    EXPECT_EQ(by_label["==="].substr(0, heading.size()), heading);
    EXPECT_EQ(by_label["==="].size(), heading.size() + std::string("2026-12-25 14:03:11").size());
    EXPECT_EQ(by_label["command"], "IMG5A.BIN /L:RUN.LOG");
    // The table QEMU gives OVMF for this boot.
    EXPECT_EQ(by_label["machine"],
              std::string(SMBIOS_MAKER) + " " + SMBIOS_MODEL + " serial " + SMBIOS_SERIAL);
    const std::string image = image_of(PAIRS[0].fixed_byte, 2);
    EXPECT_EQ(by_label["image"],
              "IMG5A.BIN " + std::to_string(image.size()) + " bytes sha256 " + host_sha256(image));
    EXPECT_EQ(by_label["ec"], "port 0x62/0x66, flash ID 0x5A (unknown maker)");
    EXPECT_EQ(by_label["blocks"], "0 written, 1 written");
    const std::string &time = by_label["time"];
    const std::string seconds = " s";
    ASSERT_GT(time.size(), seconds.size());
    EXPECT_EQ(time.substr(time.size() - seconds.size()), seconds);
    EXPECT_EQ(time.find_first_not_of("0123456789"), time.size() - seconds.size()) << time;
    EXPECT_EQ(by_label["result"], std::string("0 ") + FLASH_OK);
}

TEST_F(MorviEfiWithEc, EachPortPairReceivesExactlyItsRequestsAndData) {
    EXPECT_TRUE(boot.ran) << boot.problem;
    check_ports(boot, cases, true);
}

// The firmware's PS/2 driver polls the 8042 on a timer; with the task priority raised the only
// access between 0xAD and 0xAE is our own wait before 0xAE, in each session of a run.
TEST_F(MorviEfiWithEc, NoFirmwareAccessReachesThe8042WhileTheKeyboardIsDisabled) {
    EXPECT_TRUE(boot.ran) << boot.problem;
    size_t sessions = 0;
    for (const UefiCase &c : cases) {
        sessions += sessions_in(c.command_stream);
    }
    std::vector<std::vector<std::string>> expected(sessions, {KBC_STATUS_READ});
    EXPECT_EQ(accesses_while_disabled(boot.session->kbc_trace()), expected);
}

// A /B flash on pair 0 with a record, cut short as by a power cut once the flash's first erase
// request has reached the stand-in EC.
const char CUT_IMAGE[] = "CUT.BIN";
const char CUT_BACKUP[] = "CUT.BAK";
const char CUT_LOG[] = "CUT.LOG";
const int CUT_BLOCKS = 8;
// The requests up to the first erase: the backup's whole session, then the flash's start.
const std::string BEFORE_THE_CUT =
    session_of(read_twice(CUT_BLOCKS)) + enter_and_read_id() + erase_request(0);

const char CUT_UUID[] = "4c4c4544-0042-3910-8056-b4c04f4a3132";
const char CUT_UUID_TEXT[] = "4C4C4544004239108056B4C04F4A3132"; // as the record writes it

class MorviEfiPowerCut : public ::testing::Test {
  protected:
    static Boot boot;
    static void SetUpTestSuite() {
        boot.session = std::make_unique<QemuSession>(
            testsupport::fresh_process_folder(UEFI_TEST_TMP, "power_cut"));
        QemuSession *session = boot.session.get();
        session->add_file("MORVI.EFI", file_bytes(MORVI_EFI_FILE));
        session->add_file(CUT_IMAGE, image_of(PAIRS[0].fixed_byte, CUT_BLOCKS));
        session->add_recording_port(PAIRS[0].data, PAIRS[0].fixed_byte);
        session->add_recording_port(PAIRS[0].command, STATUS_READY);
        // A board whose firmware leaves its serial a placeholder: the unit is named by its UUID.
        session->set_smbios_system(SMBIOS_MAKER, SMBIOS_MODEL, "Default string");
        session->set_uuid(CUT_UUID);
        session->trace_8042();
        session->add_command(std::string("MORVI.EFI ") + CUT_IMAGE + " /B:" + CUT_BACKUP +
                             " /L:" + CUT_LOG + " > CUT.TXT");
        session->add_command("echo %lasterror% > " + status_file(0));
        session->stop_when_port_holds(PAIRS[0].command, erase_request(0));
        boot.ran = session->run(BOOT_TIMEOUT_SECONDS, &boot.problem);
    }
};
Boot MorviEfiPowerCut::boot;

TEST_F(MorviEfiPowerCut, TheBackupIsWholeOnTheDiskWhenTheFirstEraseArrives) {
    ASSERT_TRUE(boot.ran) << boot.problem;
    ASSERT_TRUE(boot.session->stopped()) << "the first erase never came";
    std::string stream = boot.session->port_bytes(PAIRS[0].command);
    EXPECT_EQ(stream.compare(0, BEFORE_THE_CUT.size(), BEFORE_THE_CUT), 0)
        << stream_difference(stream.substr(0, BEFORE_THE_CUT.size()), BEFORE_THE_CUT);
    EXPECT_EQ(boot.session->disk_file(status_file(0)), MISSING) << "the run was not cut short";
    EXPECT_EQ(stream_difference(boot.session->disk_file(CUT_BACKUP),
                                image_of(PAIRS[0].fixed_byte, CUT_BLOCKS)),
              "");
}

// The record's head went to the disk before the backup's session, its backup line once the
// backup was there; each flushed, so the cut keeps both. The tail never came.
TEST_F(MorviEfiPowerCut, TheRecordsHeadAndBackupLineAreOnTheDiskWhenTheFirstEraseArrives) {
    ASSERT_TRUE(boot.ran) << boot.problem;
    ASSERT_TRUE(boot.session->stopped()) << "the first erase never came";
    std::vector<std::string> lines = lines_of(boot.session->disk_file(CUT_LOG));
    const std::string heading = "=== morvi " MORVI_VERSION " ";
    const size_t date_and_time = std::string("2026-12-25 14:03:11").size();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].substr(0, heading.size()), heading);
    EXPECT_EQ(lines[0].size(), heading.size() + date_and_time);
    const std::string image = image_of(PAIRS[0].fixed_byte, CUT_BLOCKS);
    const std::string size_and_sum =
        " " + std::to_string(image.size()) + " bytes sha256 " + host_sha256(image);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{std::string("command: ") + CUT_IMAGE + " /B:" + CUT_BACKUP +
                                            " /L:" + CUT_LOG,
                                        std::string("machine: ") + SMBIOS_MAKER + " " +
                                            SMBIOS_MODEL + " serial (none) uuid " + CUT_UUID_TEXT,
                                        std::string("image: ") + CUT_IMAGE + size_and_sum,
                                        std::string("backup: ") + CUT_BACKUP + size_and_sum}));
}

// The backup's session gave the keyboard back before the flash's took it again. Between the two
// the firmware's keyboard driver, reset by the tool once the priority dropped, sends commands of
// its own; only the tool's two are looked at.
TEST_F(MorviEfiPowerCut, TheKeyboardWorkedBetweenTheTwoSessions) {
    ASSERT_TRUE(boot.ran) << boot.problem;
    std::vector<std::string> trace = boot.session->kbc_trace();
    std::vector<std::string> commands;
    for (const std::string &line : trace) {
        if (line == KBC_DISABLE || line == KBC_ENABLE) {
            commands.push_back(line);
        }
    }
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(commands.end() - 3, commands.end()),
              (std::vector<std::string>{KBC_DISABLE, KBC_ENABLE, KBC_DISABLE}));
    EXPECT_EQ(accesses_while_disabled(trace),
              std::vector<std::vector<std::string>>(1, {KBC_STATUS_READ}));
}

TEST_F(MorviEfiWithoutEc, EveryPortPairDoesNotOpen) {
    EXPECT_TRUE(boot.ran) << boot.problem;
    for (size_t i = 0; i < cases.size(); ++i) {
        check_case(boot, cases, i);
    }
    check_ports(boot, cases, false);
}

} // namespace
