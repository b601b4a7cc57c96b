/*
 * Sets up QEMU boots of a stick and gives the text that the tests compare the results with. One
 * group of functions prepares a session, its ports, stick files and job, before the test runs it.
 * A second group cuts the captured serial console, the 8042 trace and the log into pieces that can
 * be compared. The third builds the expected summary, screen and record from the same constants
 * and image bytes, so the two sides agree only while the placeholders for times are spelled alike
 * in both.
 */
#include "stick_boot.h"

#include "shell_text.h"
#include "terminal_screen.h"
#include "tests/support/test_folder.h"
#include "tests/support/tool_texts.h"

namespace stickboot {

namespace {

const char FIRMWARE_SHELL[] = "EFI Internal Shell";
// Compared with whole trace lines, so the spelling and the lower-case hex must match what QEMU
// prints.
const char KBC_DISABLE[] = "pckbd_kbd_write_command 0xad";
const char KBC_ENABLE[] = "pckbd_kbd_write_command 0xae";

} // namespace

// The hash is taken over the same bytes that add_stick stores as IMAGE_NAME. `more` is appended as
// it stands, so each line in it brings its own CR LF.
std::string job_text(const std::string &model, const std::string &confirm,
                     const std::string &more) {
    return "; the job a stick boots into\r\n"
           "image = " +
           std::string(IMAGE_NAME) +
           "\r\nsha256 = " + host_sha256(image_of(FIXED_BYTE, IMAGE_BLOCKS)) +
           "\r\nmaker = " + SMBIOS_MAKER + "\r\nmodel = " + model + "\r\nlog = " + LOG_NAME +
           "\r\nconfirm = " + confirm + "\r\n" + more;
}

std::unique_ptr<QemuSession> stick_session(const std::string &name) {
    auto session =
        std::make_unique<QemuSession>(testsupport::fresh_process_folder(UEFI_TEST_TMP, name));
    session->add_recording_port(DATA_PORT, FIXED_BYTE);
    session->add_recording_port(COMMAND_PORT, STATUS_READY);
    session->set_smbios_system(SMBIOS_MAKER, SMBIOS_MODEL, SMBIOS_SERIAL);
    session->trace_8042();
    return session;
}

size_t add_stick(QemuSession *session, const std::string *job) {
    size_t stick = session->add_stick(STICK_IMAGE_FILE);
    session->add_stick_file(stick, IMAGE_NAME, image_of(FIXED_BYTE, IMAGE_BLOCKS));
    if (job != nullptr) {
        session->add_stick_file(stick, JOB_NAME, *job);
    } else {
        session->remove_stick_file(stick, JOB_NAME);
    }
    return stick;
}

std::vector<std::vector<std::string>> runs_on_console(const std::string &serial) {
    std::vector<std::vector<std::string>> runs;
    // Each search starts one past the last match, so the same start line is not found twice.
    for (size_t at = serial.find(STICK_STARTED); at != std::string::npos;
         at = serial.find(STICK_STARTED, at + 1)) {
        size_t begin = serial.find('\n', at);
        if (begin == std::string::npos) {
            break;
        }
        size_t end = serial.find(NEXT_BOOT_ENTRY, begin);
        // With no next entry the count is npos and the run reaches to the end of the console.
        std::vector<std::string> lines = terminal_lines(
            serial.substr(begin + 1, end == std::string::npos ? end : end - begin - 1));
        // Only the start line itself is searched, so a run that merely prints the shell's name is
        // still kept.
        if (serial.substr(at, begin - at).find(FIRMWARE_SHELL) == std::string::npos) {
            runs.push_back(lines);
        }
    }
    return runs;
}

std::vector<std::string> record_lines(const std::string &log) {
    std::vector<std::string> lines = lines_of(log);
    for (std::string &line : lines) {
        if (line.rfind("=== morvi ", 0) == 0) {
            // Cuts the 19 characters of the date and time at the line's end; the version before
            // them stays and is compared.
            line = line.substr(0, line.size() - std::string("2026-12-25 14:03:11").size()) +
                   "<date and time>";
        } else if (line.rfind("time: ", 0) == 0) {
            line = "time: <seconds>";
        }
    }
    return lines;
}

// The tool's 0xAD is followed by its 0xAE with no other command between; the firmware's own
// reset of the keyboard sends 0xAD among other commands.
size_t tool_keyboard_windows(const std::vector<std::string> &trace) {
    size_t windows = 0;
    bool inside = false;
    for (const std::string &line : trace) {
        // For example 0xad, 0xae counts one window, while 0xad, another command, 0xae counts none.
        // Trace lines that are not command writes leave the state alone.
        if (line == KBC_ENABLE && inside) {
            ++windows;
            inside = false;
        } else if (line == KBC_DISABLE) {
            inside = true;
        } else if (line.rfind("pckbd_kbd_write_command", 0) == 0) {
            inside = false;
        }
    }
    return windows;
}

// Also true when `last_line` never showed, so a test that expects false fails then too.
bool boot_manager_went_on_after(const std::string &serial, const std::string &last_line) {
    size_t end = serial.find(last_line);
    return end == std::string::npos || serial.find(NEXT_BOOT_ENTRY, end) != std::string::npos;
}

// Counts every boot start, the firmware shell's included, so `run` can differ from an index into
// runs_on_console. Too few starts give no rows.
std::vector<std::string> screen_of_run(const std::string &serial, size_t run, size_t rows) {
    size_t at = serial.find(STICK_STARTED);
    for (size_t i = 0; i < run && at != std::string::npos; ++i) {
        at = serial.find(STICK_STARTED, at + 1);
    }
    if (at == std::string::npos) {
        return {};
    }
    size_t end = serial.find(NEXT_BOOT_ENTRY, at);
    return terminal_rows(serial.substr(at, end == std::string::npos ? end : end - at), rows);
}

// `lines` is taken by value, so a shared list such as BANNER_ROWS stays as it was.
std::vector<std::string> lines_then(std::vector<std::string> lines,
                                    const std::vector<std::string> &more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

std::vector<std::string> summary(const std::string &backup) {
    return {"Image  : " + std::string(IMAGE_NAME) + ", " +
                std::to_string(BLOCK_SIZE * IMAGE_BLOCKS) + " bytes, SHA-256 ok",
            MACHINE_LINE, "Blocks : " + std::to_string(IMAGE_BLOCKS) + " to erase and write",
            "Backup : " + backup};
}

// Without a backup the Read row stays as an empty row, which keeps the rows below in place. The
// stars are fixed text, not built from IMAGE_BLOCKS.
std::vector<std::string> flashed_screen(bool backed_up) {
    return lines_then(testsupport::BANNER_ROWS,
                      {INPUT_LINE, PORT_LINE, backed_up ? "Read    :**" : "", "Erase   :**",
                       "Program :**", "Verify  :**", "", FLASH_OK});
}

// The time placeholders must be the ones record_lines puts in.
std::vector<std::string> record_of(const std::vector<std::string> &middle,
                                   const std::string &result) {
    std::vector<std::string> lines = {
        "=== morvi " MORVI_VERSION " <date and time>", "command: /J:MORVI.JOB",
        std::string("machine: ") + SMBIOS_MAKER + " " + SMBIOS_MODEL + " serial " + SMBIOS_SERIAL};
    lines = lines_then(lines, middle);
    return lines_then(lines, {"time: <seconds>", "result: " + result});
}

std::string image_line(void) {
    return "image: " + std::string(IMAGE_NAME) + " " + std::to_string(BLOCK_SIZE * IMAGE_BLOCKS) +
           " bytes sha256 " + host_sha256(image_of(FIXED_BYTE, IMAGE_BLOCKS));
}

std::string backup_line(const std::string &name) {
    return "backup: " + name + " " + std::to_string(BLOCK_SIZE * IMAGE_BLOCKS) + " bytes sha256 " +
           host_sha256(image_of(FIXED_BYTE, IMAGE_BLOCKS));
}

} // namespace stickboot
