// What the stick suites share: the release's stick image booted by OVMF itself, a stand-in EC on
// 0x62 and 0x66, the SMBIOS System Information QEMU gives OVMF, the job put on the stick, and the
// lines a run shows on the serial console and keeps in its record.
#ifndef MORVI_TESTS_UEFI_STICK_BOOT_H
#define MORVI_TESTS_UEFI_STICK_BOOT_H

#include "qemu_checks.h"
#include "qemu_session.h"

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

namespace stickboot {

const int BOOT_TIMEOUT_SECONDS = 90;
const uint16_t DATA_PORT = 0x62;
const uint16_t COMMAND_PORT = 0x66;
const uint8_t FIXED_BYTE = 0x5A; // what the data port reads: the image's bytes and the flash ID
const uint8_t STATUS_READY = 0xE9;
const int IMAGE_BLOCKS = 2;
const char IMAGE_NAME[] = "EC.BIN";
const char JOB_NAME[] = "MORVI.JOB";
const char LOG_NAME[] = "MORVI.LOG";
const char SMBIOS_MAKER[] = "Tessaline Labs";
const char SMBIOS_MODEL[] = "EC-Bench 2";
const char SMBIOS_SERIAL[] = "TB0042A7";

const char FLASH_OK[] = "EC rom flash ok. Please remove all power source to reset EC.";
const char CONFIRM_PROMPT[] = "Press Y to flash, Esc to cancel.";
const char COUNTDOWN_LINE[] = "Flashing in 10 s; press any key to cancel.";
const char CANCELLED[] = "Cancelled.";
const char PRESS_ANY_KEY[] = "Press any key.";
const char MACHINE_LINE[] = "Machine: Tessaline Labs EC-Bench 2, serial TB0042A7";
const char EC_LINE[] = "ec: port 0x62/0x66, flash ID 0x5A (unknown maker)";
const char PORT_LINE[] = "Use port: 0x62/0x66";
const std::string INPUT_LINE = std::string("Input Filename: ") + IMAGE_NAME;

// The boot manager going on to its next entry: what a run that returned leads to.
const char NEXT_BOOT_ENTRY[] = "BdsDxe: loading Boot";
const char STICK_STARTED[] = "BdsDxe: starting Boot";
// How long a machine that must never return is watched after its last line.
const int WATCHED_AFTER_THE_END_MS = 4000;
const int KEY_AFTER_MS = 500;
const char QUIT[] = "quit";

struct Boot {
    std::unique_ptr<QemuSession> session;
    bool ran = false;
    std::string problem;
};

// The suite's job: the image with its SHA-256, the maker, this model, the log, `confirm`, and
// the lines in `more`.
std::string job_text(const std::string &model, const std::string &confirm, const std::string &more);
// A machine with the stand-in EC and the SMBIOS System Information, the 8042 traced.
std::unique_ptr<QemuSession> stick_session(const std::string &name);
// A stick as the release makes it, with the EC image and this job (none: the sample taken off).
size_t add_stick(QemuSession *session, const std::string *job);

// What each stick's run printed, from the boot manager's line that started it to the line that
// went on to the next entry (or to the end). The firmware's own shell is no run.
std::vector<std::vector<std::string>> runs_on_console(const std::string &serial);
// The screen of each stick's run, as the serial terminal shows it: the core clears it first.
std::vector<std::string> screen_of_run(const std::string &serial, size_t run, size_t rows);
// Watched for a while after its last line, the machine never went on to another boot entry.
bool boot_manager_went_on_after(const std::string &serial, const std::string &last_line);
// How often the tool disabled the keyboard for an EC session and gave it back.
size_t tool_keyboard_windows(const std::vector<std::string> &trace);

std::vector<std::string> lines_then(std::vector<std::string> lines,
                                    const std::vector<std::string> &more);
// The summary before the question or the countdown, with the backup line's text.
std::vector<std::string> summary(const std::string &backup);
// A flash's screen once it ended: the summary gave way to the rows (a Read row for a backup).
std::vector<std::string> flashed_screen(bool backed_up);

// The record's CR LF lines, the date's line and the time's cut to what does not change.
std::vector<std::string> record_lines(const std::string &log);
// The record's lines for a run of the stick's job, the date's and the time's cut.
std::vector<std::string> record_of(const std::vector<std::string> &middle,
                                   const std::string &result);
std::string image_line(void);
// The record's line of a backup of the stand-in EC's whole image.
std::string backup_line(const std::string &name);

} // namespace stickboot

#endif
