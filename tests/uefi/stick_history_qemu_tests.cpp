// The release's stick image booted by OVMF again after its run: the record on the stick is
// what the next boot goes by. A reset after the result line, a power cut in the middle of the
// flash (QEMU killed once the first erase reaches the stand-in EC), and a cut the moment the
// power line shows (QEMU killed at once). The next boot of a cut is a new QEMU on a copy of the
// stick as the cut left it.
#include "qemu_checks.h"
#include "qemu_session.h"
#include "request_stream.h"
#include "shell_text.h"
#include "stick_boot.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace stickboot;

const std::vector<std::string> &BANNER = testsupport::BANNER_ROWS;
const char POWER_LINE[] = "Please remove all power source to reset EC.";
// backup = auto on a stick that holds no backup yet: the serial number's name, .B00 first.
const char FIRST_BACKUP[] = "TB0042A7.B00";
const char SECOND_BACKUP[] = "TB0042A7.B01";
const char MISSING[] = "<missing>";
const char SYSTEM_RESET[] = "system_reset";
// How long the question after the reset is left unanswered before Esc.
const int LEFT_ASKING_MS = 2000;
const std::string BLOCKS_WRITTEN = "blocks: 0 written, 1 written";
const size_t RECORD_TIME_CHARS = std::string("2026-12-25 14:03:11").size();

// The === line's date and time, as the tool names a run.
std::string record_time(const std::string &log) {
    std::vector<std::string> lines = lines_of(log);
    if (lines.empty() || lines[0].size() < RECORD_TIME_CHARS) {
        return "<no record>";
    }
    return lines[0].substr(lines[0].size() - RECORD_TIME_CHARS);
}

std::vector<std::string> head_of(const std::string &backup) {
    return {"=== morvi " MORVI_VERSION " <date and time>", "command: /J:MORVI.JOB",
            std::string("machine: ") + SMBIOS_MAKER + " " + SMBIOS_MODEL + " serial " +
                SMBIOS_SERIAL,
            image_line(), backup_line(backup)};
}

std::vector<std::string> flashed_record(const std::string &backup) {
    return record_of({image_line(), backup_line(backup), EC_LINE, BLOCKS_WRITTEN},
                     std::string("0 ") + FLASH_OK);
}

// The release's sample job filled in as its comments say, and confirm = no: a countdown stick.
// A line it lacks is named in `missing`.
std::string filled_in_sample(const std::string &sample, std::string *missing) {
    const std::vector<std::pair<std::string, std::string>> fills = {
        {"image =", std::string("image = ") + IMAGE_NAME},
        {"sha256 =", "sha256 = " + host_sha256(image_of(FIXED_BYTE, IMAGE_BLOCKS))},
        {"model =", std::string("model = ") + SMBIOS_MODEL},
        {"confirm = yes", "confirm = no"}};
    std::vector<std::string> lines = lines_of(sample);
    for (const auto &fill : fills) {
        bool found = false;
        for (std::string &line : lines) {
            if (line == fill.first) {
                line = fill.second;
                found = true;
            }
        }
        if (!found) {
            *missing += " \"" + fill.first + "\"";
        }
    }
    std::string job;
    for (const std::string &line : lines) {
        job += line + "\r\n";
    }
    return job;
}

// The sample job filled in: the countdown runs out and the job flashes; 4 s after the result
// line the machine is reset. Its next boot finds the record, asks, and takes Esc.
enum ResetCommand { RESET_COMMAND, ESC_COMMAND, QUIT_COMMAND };

class StickResetAfterTheFlash : public ::testing::Test {
  protected:
    static Boot boot;
    static std::string sample_lacks;
    static void SetUpTestSuite() {
        boot.session = stick_session("stick_reset_after_the_flash");
        QemuSession *session = boot.session.get();
        session->allow_reboot();
        size_t stick = session->add_stick(STICK_IMAGE_FILE);
        session->add_stick_file(stick, IMAGE_NAME, image_of(FIXED_BYTE, IMAGE_BLOCKS));
        session->edit_stick_file(stick, JOB_NAME, [](const std::string &sample) {
            return filled_in_sample(sample, &sample_lacks);
        });
        session->monitor_command_after(FLASH_OK, WATCHED_AFTER_THE_END_MS, SYSTEM_RESET);
        session->monitor_command_after(CONFIRM_PROMPT, LEFT_ASKING_MS, "sendkey esc");
        session->monitor_command_after(PRESS_ANY_KEY, KEY_AFTER_MS, QUIT);
        boot.ran = session->run(BOOT_TIMEOUT_SECONDS, &boot.problem);
    }
};
Boot StickResetAfterTheFlash::boot;
std::string StickResetAfterTheFlash::sample_lacks;

// Up to the reset: the backup's session and the flash's. From the reset to the end, with the
// question left unanswered and then Esc: not a byte, nor a keyboard taken.
TEST_F(StickResetAfterTheFlash, TheBootAfterTheResetSendsTheEcNothing) {
    EXPECT_TRUE(boot.ran) << boot.problem;
    ASSERT_EQ(sample_lacks, "") << "the sample job has no such line";
    QemuSession &session = *boot.session;
    ASSERT_GE(session.monitor_commands_sent(), 1u) << "no result line to reset after";
    EXPECT_EQ(session.monitor_commands_sent(), 3u) << "never asked";
    const std::string commands = session.port_bytes(COMMAND_PORT);
    const std::string data = session.port_bytes(DATA_PORT);
    const size_t commands_at_reset = session.port_when_sent(RESET_COMMAND, COMMAND_PORT);
    const size_t data_at_reset = session.port_when_sent(RESET_COMMAND, DATA_PORT);
    EXPECT_EQ(stream_difference(commands.substr(0, commands_at_reset),
                                backed_up_flash(IMAGE_BLOCKS, FIXED_BYTE)),
              "");
    EXPECT_EQ(stream_difference(data.substr(0, data_at_reset), image_of(FIXED_BYTE, IMAGE_BLOCKS)),
              "");
    if (session.monitor_commands_sent() > ESC_COMMAND) {
        EXPECT_EQ(session.port_when_sent(ESC_COMMAND, COMMAND_PORT), commands_at_reset)
            << "sent before the key";
        EXPECT_EQ(session.port_when_sent(ESC_COMMAND, DATA_PORT), data_at_reset)
            << "sent before the key";
    }
    EXPECT_EQ(stream_difference(commands.substr(commands_at_reset), ""), "");
    EXPECT_EQ(stream_difference(data.substr(data_at_reset), ""), "");
    EXPECT_EQ(tool_keyboard_windows(session.kbc_trace()), 2u) << "the backup's and the flash's";
    EXPECT_EQ(
        stream_difference(session.stick_file(0, FIRST_BACKUP), image_of(FIXED_BYTE, IMAGE_BLOCKS)),
        "");
    EXPECT_EQ(session.stick_file(0, SECOND_BACKUP), MISSING);
}

// The first boot counted down; the second says when this machine was flashed with this image
// (the first record's time) and asks, whatever the job says.
TEST_F(StickResetAfterTheFlash, TheBootAfterTheResetSaysWhenTheMachineWasFlashedAndAsks) {
    EXPECT_TRUE(boot.ran) << boot.problem;
    QemuSession &session = *boot.session;
    const std::string &serial = session.serial_output();
    std::vector<std::vector<std::string>> runs = runs_on_console(serial);
    ASSERT_EQ(runs.size(), 2u) << serial;
    std::vector<std::string> counted = lines_then(BANNER, {INPUT_LINE, PORT_LINE});
    counted = lines_then(counted, summary(FIRST_BACKUP));
    counted.push_back(std::string(COUNTDOWN_LINE) + " 10 9 8 7 6 5 4 3 2 1");
    ASSERT_GE(runs[0].size(), counted.size());
    EXPECT_EQ(std::vector<std::string>(runs[0].begin(), runs[0].begin() + counted.size()), counted);
    const std::string flashed_at = record_time(session.stick_file(0, LOG_NAME));
    std::vector<std::string> asked =
        lines_then(BANNER, {INPUT_LINE, PORT_LINE,
                            "This machine was flashed with this image at " + flashed_at + "."});
    asked = lines_then(asked, summary(SECOND_BACKUP));
    EXPECT_EQ(runs[1], lines_then(asked, {CONFIRM_PROMPT, CANCELLED, PRESS_ANY_KEY}));
    ASSERT_GT(session.monitor_commands_sent(), ESC_COMMAND) << "never asked";
    EXPECT_GT(session.console_trigger_at(ESC_COMMAND), session.console_when_sent(RESET_COMMAND))
        << "asked before the reset";
}

TEST_F(StickResetAfterTheFlash, TheLogHoldsTheFlashThenTheCancelledRun) {
    EXPECT_TRUE(boot.ran) << boot.problem;
    EXPECT_EQ(record_lines(boot.session->stick_file(0, LOG_NAME)),
              lines_then(flashed_record(FIRST_BACKUP), record_of({image_line()}, "2 Cancelled.")));
}

// A countdown stick with backup = auto, cut once its flash's first erase reached the stand-in
// EC; then the stick as the cut left it in a machine of its own, where Y answers the question.
class StickCutMidFlash : public ::testing::Test {
  protected:
    static Boot cut;
    static Boot next;
    static std::string log_after_cut;
    static void SetUpTestSuite() {
        cut.session = stick_session("stick_cut_mid_flash");
        const std::string job = job_text(SMBIOS_MODEL, "no", "backup = auto\r\n");
        add_stick(cut.session.get(), &job);
        cut.session->stop_when_port_holds(COMMAND_PORT, erase_request(0));
        cut.ran = cut.session->run(BOOT_TIMEOUT_SECONDS, &cut.problem);
        log_after_cut = cut.session->stick_file(0, LOG_NAME);
        next.session = stick_session("stick_after_the_cut");
        if (!cut.ran || !cut.session->stopped()) {
            next.problem = "the cut boot did not end at the first erase: " + cut.problem;
            return;
        }
        next.session->add_stick(cut.session->stick_image(0));
        next.session->monitor_command_after(CONFIRM_PROMPT, KEY_AFTER_MS, "sendkey y");
        next.session->monitor_command_after(FLASH_OK, WATCHED_AFTER_THE_END_MS, QUIT);
        next.ran = next.session->run(BOOT_TIMEOUT_SECONDS, &next.problem);
    }
};
Boot StickCutMidFlash::cut;
Boot StickCutMidFlash::next;
std::string StickCutMidFlash::log_after_cut;

// The head was flushed before the first erase, its backup line once the backup was on the
// stick; the backup the line names is the one read back, whole.
TEST_F(StickCutMidFlash, TheCutLeavesTheHeadNamingTheWholeBackupAndNoResult) {
    ASSERT_TRUE(cut.ran) << cut.problem;
    ASSERT_TRUE(cut.session->stopped()) << "the first erase never came";
    const std::string before_the_cut =
        session_of(read_twice(IMAGE_BLOCKS)) + enter_and_read_id() + erase_request(0);
    const std::string stream = cut.session->port_bytes(COMMAND_PORT);
    EXPECT_EQ(stream.compare(0, before_the_cut.size(), before_the_cut), 0)
        << stream_difference(stream.substr(0, before_the_cut.size()), before_the_cut);
    const std::string backup = cut.session->stick_file(0, FIRST_BACKUP);
    EXPECT_EQ(stream_difference(backup, image_of(FIXED_BYTE, IMAGE_BLOCKS)), "");
    std::vector<std::string> lines = record_lines(log_after_cut);
    EXPECT_EQ(lines, head_of(FIRST_BACKUP));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(lines.back().size() - std::min<size_t>(64, lines.back().size())),
              host_sha256(backup))
        << "the backup line's SHA-256 is not the backup's";
    for (const std::string &line : lines) {
        EXPECT_NE(line.rfind("result: ", 0), 0u) << line;
    }
}

// A countdown job, yet the next boot asks: the run of the head's time did not end, and the
// backup it took is the one to restore from.
TEST_F(StickCutMidFlash, TheNextBootSaysTheRunDidNotEndAndAsksWithItsBackup) {
    EXPECT_TRUE(next.ran) << next.problem;
    const std::string &serial = next.session->serial_output();
    std::vector<std::vector<std::string>> runs = runs_on_console(serial);
    ASSERT_EQ(runs.size(), 1u) << serial;
    std::vector<std::string> asked =
        lines_then(BANNER, {INPUT_LINE, PORT_LINE,
                            "The run of " + record_time(log_after_cut) + " did not end."});
    asked = lines_then(
        asked, summary(std::string(FIRST_BACKUP) + " (taken before the run that did not end)"));
    asked.push_back(CONFIRM_PROMPT);
    ASSERT_GE(runs[0].size(), asked.size());
    EXPECT_EQ(std::vector<std::string>(runs[0].begin(), runs[0].begin() + asked.size()), asked);
    EXPECT_FALSE(boot_manager_went_on_after(serial, FLASH_OK));
}

// No backup is read, so no Read row; the labels of the others are drawn all the same.
TEST_F(StickCutMidFlash, AfterYTheRowsShowTheirLabels) {
    EXPECT_TRUE(next.ran) << next.problem;
    EXPECT_EQ(screen_of_run(next.session->serial_output(), 0, 14), flashed_screen(false));
}

// After Y: the flash's session alone, and no second backup.
TEST_F(StickCutMidFlash, AfterYItFlashesWithTheBackupTakenBeforeTheCut) {
    EXPECT_TRUE(next.ran) << next.problem;
    QemuSession &session = *next.session;
    EXPECT_EQ(stream_difference(session.port_bytes(COMMAND_PORT),
                                verified_flash(IMAGE_BLOCKS, FIXED_BYTE)),
              "");
    EXPECT_EQ(stream_difference(session.port_bytes(DATA_PORT), image_of(FIXED_BYTE, IMAGE_BLOCKS)),
              "");
    EXPECT_EQ(tool_keyboard_windows(session.kbc_trace()), 1u) << "the flash's alone";
    EXPECT_EQ(session.stick_file(0, SECOND_BACKUP), MISSING);
    EXPECT_EQ(
        stream_difference(session.stick_file(0, FIRST_BACKUP), image_of(FIXED_BYTE, IMAGE_BLOCKS)),
        "");
}

// The cut record is left as it was, and the record after it names the first backup too: were
// this run cut as well, the next would still restore from that one.
TEST_F(StickCutMidFlash, TheNewRecordNamesTheBackupTakenBeforeTheCut) {
    EXPECT_TRUE(next.ran) << next.problem;
    const std::string log = next.session->stick_file(0, LOG_NAME);
    ASSERT_EQ(log.compare(0, log_after_cut.size(), log_after_cut), 0) << log;
    EXPECT_EQ(record_lines(log.substr(log_after_cut.size())), flashed_record(FIRST_BACKUP));
}

// Y at the question, and QEMU killed the moment the power line reaches the serial console.
class StickCutAtThePowerLine : public ::testing::Test {
  protected:
    static Boot boot;
    static void SetUpTestSuite() {
        boot.session = stick_session("stick_cut_at_the_power_line");
        const std::string job = job_text(SMBIOS_MODEL, "yes", "backup = auto\r\n");
        add_stick(boot.session.get(), &job);
        boot.session->monitor_command_after(CONFIRM_PROMPT, KEY_AFTER_MS, "sendkey y");
        boot.session->stop_when_console_holds(POWER_LINE);
        boot.ran = boot.session->run(BOOT_TIMEOUT_SECONDS, &boot.problem);
    }
};
Boot StickCutAtThePowerLine::boot;

// Every file of the run was closed before the line: the record ends with its result line.
TEST_F(StickCutAtThePowerLine, TheRecordIsWholeWhenThePowerLineShows) {
    ASSERT_TRUE(boot.ran) << boot.problem;
    ASSERT_TRUE(boot.session->stopped()) << "the power line never came";
    QemuSession &session = *boot.session;
    EXPECT_EQ(stream_difference(session.port_bytes(COMMAND_PORT),
                                backed_up_flash(IMAGE_BLOCKS, FIXED_BYTE)),
              "");
    EXPECT_EQ(
        stream_difference(session.stick_file(0, FIRST_BACKUP), image_of(FIXED_BYTE, IMAGE_BLOCKS)),
        "");
    EXPECT_EQ(record_lines(session.stick_file(0, LOG_NAME)), flashed_record(FIRST_BACKUP));
}

// fsck.vfat -n prints its version, then only the count of files and clusters.
TEST_F(StickCutAtThePowerLine, TheVolumeIsCleanWhenThePowerLineShows) {
    ASSERT_TRUE(boot.ran) << boot.problem;
    ASSERT_TRUE(boot.session->stopped()) << "the power line never came";
    QemuSession::VolumeCheck check = boot.session->check_stick_volume(0);
    EXPECT_EQ(check.status, 0) << check.output;
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = check.output.find('\n'); end != std::string::npos;
         end = check.output.find('\n', start)) {
        lines.push_back(check.output.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 2u) << check.output;
    EXPECT_EQ(lines[0].rfind("fsck.fat ", 0), 0u) << check.output;
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("PARTITION: [0-9]+ files, [0-9]+/[0-9]+ "
                                                      "clusters")))
        << check.output;
}

} // namespace
