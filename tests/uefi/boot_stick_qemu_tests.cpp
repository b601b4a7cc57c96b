// The release's stick image booted by OVMF itself, with no shell on any drive: a copy of the
// image per stick, with the EC image and a MORVI.JOB put on it with mtools. The firmware's boot
// manager starts \EFI\BOOT\BOOTX64.EFI from each stick in turn; one that returns lets it go on to
// the next (and at last to the firmware's own shell), so a boot with several sticks shows
// several runs that end where nothing was sent. A run that sent the EC anything never returns;
// the test watches it a while and then ends the machine through QEMU's monitor, where its keys
// come from too. The stand-in EC is the shell suite's (isa-debugcon on 0x62 and 0x66), and
// OVMF's SMBIOS table is the one QEMU builds from -smbios type=1.
#include "qemu_checks.h"
#include "qemu_session.h"
#include "request_stream.h"
#include "shell_text.h"
#include "stick_boot.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace stickboot;

// backup = auto: the serial number's last 8 letters and digits, and the first free extension;
// the stick with a flash holds the first one already, and a log with an earlier run's record.
const char TAKEN_BACKUP_NAME[] = "TB0042A7.B00";
const char TAKEN_BACKUP_BYTES[] = "the backup of an earlier run\r\n";
const char AUTO_BACKUP_NAME[] = "TB0042A7.B01";
const char EARLIER_RECORD[] = "=== morvi 1.1.0 2026-12-24 09:00:00\r\nresult: 2 Cancelled.\r\n";
const char OTHER_MODEL[] = "EC-Bench 3";

const char NO_JOB[] = "ERROR!! Job MORVI.JOB cannot be read.";
const char NOT_THE_JOBS_MACHINE[] =
    "ERROR!! This machine is Tessaline Labs EC-Bench 2, not one the job names.";

// How long the stick without a job is left waiting before its key comes.
const int LEFT_WAITING_MS = 3000;

const std::vector<std::string> &BANNER = testsupport::BANNER_ROWS;

// The job of a stick that logs into its own image, named in other case: the volume's file
// information names one file.
const char IMAGE_IN_OTHER_CASE[] = "ec.bin";
const char LOG_IS_THE_IMAGE[] = "ERROR!! Log ec.bin is one of the run's files.";

std::string job_logging_into_its_image(void) {
    std::string job = job_text(SMBIOS_MODEL, "yes", "");
    const std::string log_line = std::string("log = ") + LOG_NAME;
    return job.replace(job.find(log_line), log_line.size(),
                       std::string("log = ") + IMAGE_IN_OTHER_CASE);
}

// Two sticks. The first one's job logs into its image: refused before anything is sent, it
// goes back to the boot manager after its key. Then Y at the second one's prompt: the job's
// backup, then its flash, as the same job from the shell.
enum YesStick { LOG_INTO_IMAGE_STICK, YES_STICK };

class BootStickYes : public ::testing::Test {
  protected:
    static Boot boot;
    static void SetUpTestSuite() {
        boot.session = stick_session("stick_enter");
        const std::string logs_into_image = job_logging_into_its_image();
        add_stick(boot.session.get(), &logs_into_image);
        const std::string job = job_text(SMBIOS_MODEL, "yes", "backup = auto\r\n");
        size_t stick = add_stick(boot.session.get(), &job);
        boot.session->add_stick_file(stick, TAKEN_BACKUP_NAME, TAKEN_BACKUP_BYTES);
        boot.session->add_stick_file(stick, LOG_NAME, EARLIER_RECORD);
        boot.session->monitor_command_after(PRESS_ANY_KEY, KEY_AFTER_MS, "sendkey a");
        boot.session->monitor_command_after(CONFIRM_PROMPT, KEY_AFTER_MS, "sendkey y");
        boot.session->monitor_command_after(FLASH_OK, WATCHED_AFTER_THE_END_MS, QUIT);
        boot.ran = boot.session->run(BOOT_TIMEOUT_SECONDS, &boot.problem);
    }
};
Boot BootStickYes::boot;

// The stream is the one the shell suite's /B flash of the same image sends, so the first stick
// sent nothing. The files go through the stick's own file system: a backup name that is taken
// is left alone, the log is appended to.
TEST_F(BootStickYes, YesFlashesWhatTheShellRunSendsAndKeepsTheBackupAndRecord) {
    ASSERT_TRUE(boot.ran) << boot.problem;
    QemuSession &session = *boot.session;
    EXPECT_EQ(stream_difference(session.port_bytes(COMMAND_PORT),
                                backed_up_flash(IMAGE_BLOCKS, FIXED_BYTE)),
              "");
    EXPECT_EQ(stream_difference(session.port_bytes(DATA_PORT), image_of(FIXED_BYTE, IMAGE_BLOCKS)),
              "");
    EXPECT_EQ(stream_difference(session.stick_file(YES_STICK, AUTO_BACKUP_NAME),
                                image_of(FIXED_BYTE, IMAGE_BLOCKS)),
              "");
    EXPECT_EQ(session.stick_file(YES_STICK, TAKEN_BACKUP_NAME), TAKEN_BACKUP_BYTES);
    std::string log = session.stick_file(YES_STICK, LOG_NAME);
    ASSERT_EQ(log.compare(0, std::string(EARLIER_RECORD).size(), EARLIER_RECORD), 0) << log;
    EXPECT_EQ(record_lines(log.substr(std::string(EARLIER_RECORD).size())),
              record_of({image_line(),
                         std::string("backup: ") + AUTO_BACKUP_NAME + " " +
                             std::to_string(BLOCK_SIZE * IMAGE_BLOCKS) + " bytes sha256 " +
                             host_sha256(image_of(FIXED_BYTE, IMAGE_BLOCKS)),
                         EC_LINE, "blocks: 0 written, 1 written"},
                        std::string("0 ") + FLASH_OK));
    EXPECT_EQ(tool_keyboard_windows(session.kbc_trace()), 2u) << "the backup's and the flash's";
}

TEST_F(BootStickYes, TheSummaryAsksAndAfterTheFlashItsLinesStayForGood) {
    ASSERT_TRUE(boot.ran) << boot.problem;
    const std::string &serial = boot.session->serial_output();
    std::vector<std::vector<std::string>> runs = runs_on_console(serial);
    ASSERT_EQ(runs.size(), 2u) << serial;
    std::vector<std::string> asked = lines_then(BANNER, {INPUT_LINE, PORT_LINE});
    asked = lines_then(asked, summary(AUTO_BACKUP_NAME));
    asked.push_back(CONFIRM_PROMPT);
    ASSERT_GE(runs[YES_STICK].size(), asked.size());
    EXPECT_EQ(
        std::vector<std::string>(runs[YES_STICK].begin(), runs[YES_STICK].begin() + asked.size()),
        asked);
    EXPECT_EQ(screen_of_run(serial, YES_STICK, 14), flashed_screen(true));
    EXPECT_FALSE(boot_manager_went_on_after(serial, FLASH_OK));
}

// Before a byte is appended: the image stays as it was, and no record is made.
TEST_F(BootStickYes, AJobWhoseLogIsItsImageIsRefusedAndLeavesTheImage) {
    ASSERT_TRUE(boot.ran) << boot.problem;
    QemuSession &session = *boot.session;
    std::vector<std::vector<std::string>> runs = runs_on_console(session.serial_output());
    ASSERT_EQ(runs.size(), 2u) << session.serial_output();
    EXPECT_EQ(runs[LOG_INTO_IMAGE_STICK],
              lines_then(BANNER, {INPUT_LINE, PORT_LINE, LOG_IS_THE_IMAGE, PRESS_ANY_KEY}));
    EXPECT_EQ(stream_difference(session.stick_file(LOG_INTO_IMAGE_STICK, IMAGE_NAME),
                                image_of(FIXED_BYTE, IMAGE_BLOCKS)),
              "");
    EXPECT_EQ(session.stick_file(LOG_INTO_IMAGE_STICK, LOG_NAME), "<missing>");
}

// confirm = no: the countdown runs out and the job flashes without a key.
class BootStickCountdown : public ::testing::Test {
  protected:
    static Boot boot;
    static void SetUpTestSuite() {
        boot.session = stick_session("stick_countdown");
        const std::string job = job_text(SMBIOS_MODEL, "no", "");
        add_stick(boot.session.get(), &job);
        // No key: the two commands only time the countdown's start and the EC's first request.
        boot.session->monitor_command_after(COUNTDOWN_LINE, 0, "info status");
        boot.session->monitor_command_on(COMMAND_PORT, enter_and_read_id(), "info status");
        boot.session->monitor_command_after(FLASH_OK, WATCHED_AFTER_THE_END_MS, QUIT);
        boot.ran = boot.session->run(BOOT_TIMEOUT_SECONDS, &boot.problem);
    }
};
Boot BootStickCountdown::boot;

TEST_F(BootStickCountdown, WithoutAKeyTheJobFlashesTenSecondsAfterTheCountdownBegan) {
    ASSERT_TRUE(boot.ran) << boot.problem;
    QemuSession &session = *boot.session;
    ASSERT_EQ(session.monitor_commands_sent(), 3u) << session.serial_output();
    EXPECT_EQ(stream_difference(session.port_bytes(COMMAND_PORT),
                                verified_flash(IMAGE_BLOCKS, FIXED_BYTE)),
              "");
    EXPECT_EQ(record_lines(session.stick_file(0, LOG_NAME)),
              record_of({image_line(), EC_LINE, "blocks: 0 written, 1 written"},
                        std::string("0 ") + FLASH_OK));
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(session.trigger_seen(1) -
                                                                        session.trigger_seen(0));
    EXPECT_GE(waited.count(), 9500);
    EXPECT_LE(waited.count(), 20000);
    const std::string &serial = session.serial_output();
    std::vector<std::vector<std::string>> runs = runs_on_console(serial);
    ASSERT_EQ(runs.size(), 1u) << serial;
    std::vector<std::string> counted = lines_then(BANNER, {INPUT_LINE, PORT_LINE});
    counted = lines_then(counted, summary("none"));
    // The countdown's line is ended before the blanks that clear the summary.
    counted.push_back(std::string(COUNTDOWN_LINE) + " 10 9 8 7 6 5 4 3 2 1");
    ASSERT_GE(runs[0].size(), counted.size());
    EXPECT_EQ(std::vector<std::string>(runs[0].begin(), runs[0].begin() + counted.size()), counted);
    EXPECT_EQ(screen_of_run(serial, 0, 14), flashed_screen(false));
    EXPECT_FALSE(boot_manager_went_on_after(serial, FLASH_OK));
}

// Six sticks in one machine, each run ending before anything is erased. The first five end
// before anything is sent, each going back to the boot manager after its key, which starts the
// next: a key in the countdown, Esc at the question, a machine the job does not name, no job at
// all, and the stick as the release makes it, whose sample job is not filled in. The last one's
// EC is not the job's: told to leave at once, and the tool never returns.
enum RefusedStick {
    KEY_IN_COUNTDOWN,
    ESC_AT_PROMPT,
    OTHER_MODEL_JOB,
    NO_JOB_STICK,
    SAMPLE_JOB_STICK,
    OTHER_EC_JOB
};
// The command that answers the stick without a job, after it was left waiting.
const size_t NO_JOB_KEY_COMMAND = 5;
const char JOBS_FLASH_ID[] = "0xEF";
const char NOT_THE_JOBS_EC[] = "ERROR!! Flash ID 0x5A is not the job's 0xEF.";

// The sample's first line that is not filled in: its image.
size_t sample_job_image_line(const QemuSession &session) {
    std::vector<std::string> lines = lines_of(session.stick_file(SAMPLE_JOB_STICK, JOB_NAME));
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "image =") {
            return i + 1;
        }
    }
    return 0;
}

class BootStickRefused : public ::testing::Test {
  protected:
    static Boot boot;
    static void SetUpTestSuite() {
        boot.session = stick_session("stick_refused");
        QemuSession *session = boot.session.get();
        const std::string countdown = job_text(SMBIOS_MODEL, "no", "");
        const std::string asks = job_text(SMBIOS_MODEL, "yes", "");
        const std::string other = job_text(OTHER_MODEL, "yes", "");
        add_stick(session, &countdown);
        add_stick(session, &asks);
        add_stick(session, &other);
        add_stick(session, nullptr);
        session->add_stick(STICK_IMAGE_FILE);
        const std::string other_ec =
            job_text(SMBIOS_MODEL, "yes", std::string("flash-id = ") + JOBS_FLASH_ID + "\r\n");
        add_stick(session, &other_ec);
        session->monitor_command_after(COUNTDOWN_LINE, KEY_AFTER_MS, "sendkey a");
        session->monitor_command_after(PRESS_ANY_KEY, KEY_AFTER_MS, "sendkey a");
        session->monitor_command_after(CONFIRM_PROMPT, KEY_AFTER_MS, "sendkey esc");
        session->monitor_command_after(PRESS_ANY_KEY, KEY_AFTER_MS, "sendkey a");
        session->monitor_command_after(PRESS_ANY_KEY, KEY_AFTER_MS, "sendkey a");
        session->monitor_command_after(PRESS_ANY_KEY, LEFT_WAITING_MS, "sendkey a");
        session->monitor_command_after(PRESS_ANY_KEY, KEY_AFTER_MS, "sendkey a");
        session->monitor_command_after(CONFIRM_PROMPT, KEY_AFTER_MS, "sendkey y");
        session->monitor_command_after(NOT_THE_JOBS_EC, WATCHED_AFTER_THE_END_MS, QUIT);
        boot.ran = session->run(BOOT_TIMEOUT_SECONDS, &boot.problem);
    }
};
Boot BootStickRefused::boot;

TEST_F(BootStickRefused, EachRunEndsWithItsLinesAndTheFirstFiveWithAKey) {
    ASSERT_TRUE(boot.ran) << boot.problem;
    const std::string &serial = boot.session->serial_output();
    std::vector<std::vector<std::string>> runs = runs_on_console(serial);
    ASSERT_EQ(runs.size(), 6u) << serial;
    const std::vector<std::string> start = lines_then(BANNER, {INPUT_LINE, PORT_LINE});
    std::vector<std::string> counted = lines_then(start, summary("none"));
    counted.push_back(std::string(COUNTDOWN_LINE) + " 10");
    EXPECT_EQ(runs[KEY_IN_COUNTDOWN], lines_then(counted, {CANCELLED, PRESS_ANY_KEY}));
    std::vector<std::string> asked = lines_then(start, summary("none"));
    EXPECT_EQ(runs[ESC_AT_PROMPT], lines_then(asked, {CONFIRM_PROMPT, CANCELLED, PRESS_ANY_KEY}));
    EXPECT_EQ(runs[OTHER_MODEL_JOB], lines_then(start, {NOT_THE_JOBS_MACHINE, PRESS_ANY_KEY}));
    EXPECT_EQ(runs[NO_JOB_STICK], lines_then(BANNER, {NO_JOB, MACHINE_LINE, PRESS_ANY_KEY}));
    EXPECT_EQ(runs[SAMPLE_JOB_STICK],
              lines_then(BANNER, {"ERROR!! Job MORVI.JOB line " +
                                      std::to_string(sample_job_image_line(*boot.session)) +
                                      " is not valid.",
                                  MACHINE_LINE, PRESS_ANY_KEY}));
    // Y was taken: the rows were drawn, and the line stays below them for good.
    EXPECT_EQ(screen_of_run(serial, OTHER_EC_JOB, 14),
              lines_then(start, {"", "Erase   :", "Program :", "Verify  :", "", NOT_THE_JOBS_EC}));
    EXPECT_FALSE(boot_manager_went_on_after(serial, NOT_THE_JOBS_EC));
}

// The first four sent nothing to the EC or the 8042; the last one's session only read the
// identity and left.
TEST_F(BootStickRefused, OnlyTheIdentityWasReadAndEachRecordSaysWhy) {
    ASSERT_TRUE(boot.ran) << boot.problem;
    QemuSession &session = *boot.session;
    EXPECT_EQ(stream_difference(session.port_bytes(COMMAND_PORT), session_of("")), "");
    EXPECT_EQ(session.port_bytes(DATA_PORT), "");
    EXPECT_EQ(tool_keyboard_windows(session.kbc_trace()), 1u);
    const std::vector<std::string> checked = {image_line()};
    EXPECT_EQ(record_lines(session.stick_file(KEY_IN_COUNTDOWN, LOG_NAME)),
              record_of(checked, "2 Cancelled."));
    EXPECT_EQ(record_lines(session.stick_file(ESC_AT_PROMPT, LOG_NAME)),
              record_of(checked, "2 Cancelled."));
    EXPECT_EQ(record_lines(session.stick_file(OTHER_MODEL_JOB, LOG_NAME)),
              record_of(checked, std::string("2 ") + NOT_THE_JOBS_MACHINE));
    EXPECT_EQ(session.stick_file(NO_JOB_STICK, LOG_NAME), "<missing>");
    EXPECT_EQ(session.stick_file(SAMPLE_JOB_STICK, LOG_NAME), "<missing>");
    EXPECT_EQ(record_lines(session.stick_file(OTHER_EC_JOB, LOG_NAME)),
              record_of({image_line(), EC_LINE}, std::string("6 ") + NOT_THE_JOBS_EC));
}

// Left waiting, the stick without a job kept its lines on the screen; its key then let the boot
// manager go on.
TEST_F(BootStickRefused, WithoutAJobTheMachineWaitsForTheKeyThenGoesOn) {
    ASSERT_TRUE(boot.ran) << boot.problem;
    QemuSession &session = *boot.session;
    ASSERT_EQ(session.monitor_commands_sent(), NO_JOB_KEY_COMMAND + 4);
    const std::string &serial = session.serial_output();
    size_t waiting = session.console_trigger_at(NO_JOB_KEY_COMMAND);
    size_t went_on = serial.find(NEXT_BOOT_ENTRY, waiting);
    ASSERT_NE(went_on, std::string::npos);
    EXPECT_GE(went_on, session.console_when_sent(NO_JOB_KEY_COMMAND))
        << "the boot manager went on before the key";
}

} // namespace
