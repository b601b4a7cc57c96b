// A job file (/J:FILE): its lines and their errors, its names taken beside it, its checks of the
// image and the machine before anything is sent, and the flash identity checked in the session.
#include "tests/support/expectations.h"
#include "tests/support/job_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/sim_runner.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// One row is one simulated run. job_lines are added to a job that is otherwise good, options set
// up the machine it runs on, and line must be the last line on stdout, compared whole.
struct CheckCase {
    const char *name;
    std::string job_lines;
    std::vector<std::string> options;
    int status;
    std::string line;
};

// AllPass shows how loosely values match: "acme " with its trailing space fits ACME, and x1 fits
// X1. Repeated model lines are alternatives, so one match is enough. 128K is 131072 bytes, exactly
// the image's size, so an equal size passes, while 64K (65536) is refused. In the ConfirmNo row no
// key is supplied and the run still goes ahead.
const CheckCase CHECK_CASES[] = {
    {"AllPass",
     "maker = acme \r\nmodel = X2\r\nmodel = x1\r\nflash-id = 0xef\r\nflash-size = 128K\r\n",
     {"--smbios", "ACME:X1:S1"},
     0,
     FLASH_OK_LINE},
    {"FlashSize",
     "flash-size = 64K\r\n",
     {},
     2,
     "ERROR!! Image sub/EC.BIN is larger than the job's flash size."},
    {"NoSmbios",
     "model = X1\r\n",
     {"--smbios", "none"},
     2,
     "ERROR!! This machine does not name its model (no SMBIOS)."},
    {"Maker",
     "maker = ACME\r\nmodel = X1\r\n",
     {"--smbios", "OTHER:X1:S1"},
     2,
     "ERROR!! This machine is OTHER X1, not one the job names."},
    {"Model",
     "model = X1\r\nmodel = X3\r\n",
     {"--smbios", "ACME:X2:S1"},
     2,
     "ERROR!! This machine is ACME X2, not one the job names."},
    {"FlashId", "flash-id = 0xBF\r\n", {}, 6, "ERROR!! Flash ID 0xEF is not the job's 0xBF."},
    {"ConfirmNo", "confirm = no\r\n", {}, 0, FLASH_OK_LINE},
    {"ConfirmedWithY", "confirm = yes\r\n", {"--keys", "y"}, 0, FLASH_OK_LINE},
    {"CancelledWithEsc", "confirm = yes\r\n", {"--keys", "\\e"}, 2, "Cancelled."},
    {"CancelledWithN", "confirm = yes\r\n", {"--keys", "n"}, 2, "Cancelled."},
};

// Each check's line and status; a check that refuses the run writes nothing to the 8042 or the
// EC, and the flash stays as it was.
TEST(Job, EachCheckHasItsLineAndStatus) {
    for (const CheckCase &c : CHECK_CASES) {
        SCOPED_TRACE(c.name);
        SimRun run = job_run(c.name, job_with(c.job_lines), c.options);
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(last_line(result.stdout_text), c.line);
        // Status 6 is left out on purpose: the flash identity can only be read after the EC was
        // told to enter flash-update mode, so that refusal does write to the ports.
        if (c.status == 2) {
            EXPECT_FALSE(writes_to_kbc_or_ec(result.trace));
        }
        // This covers status 6 as well as 2. The simulated flash starts out as 0xFF throughout, so
        // one erased or programmed block with other contents would show here.
        if (c.status != 0) {
            EXPECT_EQ(result.flash, std::vector<uint8_t>(DEFAULT_TEST_FLASH_SIZE, 0xFF));
        }
    }
}

// An image that is not the one the job names, by a single byte.
TEST(Job, AnImageOtherThanTheJobsIsRefusedBeforeAnythingIsSent) {
    SimRun run = job_run("changed", job_with(""));
    std::vector<uint8_t> changed = IMAGE;
    // Flipping one bit keeps the length the same, so only the hash can tell the images apart.
    // Taking the last byte also catches a hash that stops before the end of the file.
    changed[IMAGE_SIZE - 1] ^= 1;
    // The file is replaced after the job's text was made and before the run, so the job still
    // carries the hash of IMAGE.
    write_file(run_folder(run) + "/sub/EC.BIN", changed);
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(last_line(result.stdout_text),
              "ERROR!! Image sub/EC.BIN does not match the job's SHA-256.");
    EXPECT_FALSE(writes_to_kbc_or_ec(result.trace));
    EXPECT_EQ(result.flash, std::vector<uint8_t>(DEFAULT_TEST_FLASH_SIZE, 0xFF));
}

// Enter, identity, leave: nothing erased, nothing written.
TEST(Job, AnotherFlashIdLeavesAtOnce) {
    // The reverse of the FlashId row above: here the job names 0xEF and the simulated chip answers
    // 0xBF, so the message must take the first number from the chip and the second from the job.
    SimRun run = job_run("flash_id", job_with("flash-id = 0xEF\r\n"), {"--flash-id", "0xBF"});
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 6);
    EXPECT_EQ(last_line(result.stdout_text), "ERROR!! Flash ID 0xBF is not the job's 0xEF.");
    EXPECT_EQ(command_bytes(result.trace, 0x66),
              (std::vector<uint8_t>{REQUEST_ENTER, REQUEST_READ_ID, REQUEST_LEAVE}));
    // Even a session given up this early has to switch the keyboard back on and restore the
    // interrupt masks.
    EXPECT_EQ(trace_lines(result.trace, KBC_AND_PIC_PORTS), KEYBOARD_OFF_AND_ON);
    EXPECT_EQ(result.flash, std::vector<uint8_t>(DEFAULT_TEST_FLASH_SIZE, 0xFF));
}

// A job that passes does what the same command line does, port for port; its names are taken
// beside the job.
TEST(Job, APassingJobMakesTheTraceOfItsCommandLine) {
    // The first three lines stand for the typed arguments 1, /B:sub/OLD.BIN and /C. The flash-id
    // and model lines have no counterpart there, so equal traces also prove that these checks cost
    // no port access of their own.
    const std::string lines = "interface = 1\r\nbackup = OLD.BIN\r\nchanged-only = yes\r\n"
                              "flash-id = 0xEF\r\nmodel = X1\r\n";
    SimRun job = job_run("job", job_with(lines), {"--ec-pair", "1", "--smbios", "ACME:X1:S1"});
    SimRun typed = job_run("typed", job_with(""), {"--ec-pair", "1", "--smbios", "ACME:X1:S1"});
    // Typed names need the sub/ prefix that the job's names do without, because a job's names
    // start from the job's folder.
    typed.tool_args = {"sub/EC.BIN", "1", "/B:sub/OLD.BIN", "/C"};
    // Both machines need the same old contents: the backup copies them, and changed-only makes the
    // accesses depend on them.
    give_old_flash(job, old_flash_pattern());
    give_old_flash(typed, old_flash_pattern());
    const SimResult by_job = run_sim(job);
    const SimResult by_line = run_sim(typed);
    EXPECT_EQ(by_job.status, 0);
    EXPECT_EQ(by_line.status, 0);
    EXPECT_EQ(trace_text(by_job.trace), trace_text(by_line.trace));
    EXPECT_EQ(by_job.stdout_text, by_line.stdout_text);
    EXPECT_EQ(by_job.flash, by_line.flash);
    bool exists = false;
    // The flag is asked for on the job's side, since equality alone might not reveal that both
    // backups are absent.
    EXPECT_EQ(run_file(job, "sub/OLD.BIN", &exists), run_file(typed, "sub/OLD.BIN"));
    EXPECT_TRUE(exists);
}

struct LineCase {
    const char *name;
    std::string text;
    unsigned line;
};

// Lines count from 1, and lines added through job_with start at 4. Blank lines count too: in
// InterfaceOutOfRange they are 4 and 5, which puts the bad value on 6. A missing key has no line
// of its own, so MissingSha256, with two lines of text, is reported at 3, one past the end.
const LineCase LINE_CASES[] = {
    {"UnknownKey", job_with("colour = blue\r\n"), 4},
    {"RepeatedImage", job_with("image = EC.BIN\n"), 4},
    {"ShortSha256", "image = EC.BIN\r\nsha256 = " + IMAGE_SHA.substr(1) + "\r\n", 2},
    {"InterfaceOutOfRange", job_with("\r\n  \r\ninterface = 3\r\n"), 6},
    {"NotKeyValue", job_with("flash it now\r\n"), 4},
    {"MissingSha256", "image = EC.BIN\r\n; no hash\r\n", 3},
};

// Refused before any port is read.
TEST(Job, ALineThatIsNotValidIsNamed) {
    for (const LineCase &c : LINE_CASES) {
        SCOPED_TRACE(c.name);
        SimResult result = run_sim(job_run(c.name, c.text));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(last_line(result.stdout_text),
                  "ERROR!! Job sub/EC.JOB line " + std::to_string(c.line) + " is not valid.");
        EXPECT_TRUE(result.trace.empty());
    }
}

// A name with no file behind it and a name that is a folder get the same answer. The valid job
// that job_run was given is not used, as tool_args is replaced.
TEST(Job, AJobThatCannotBeReadIsRefused) {
    SimRun missing = job_run("missing", job_with(""));
    missing.tool_args = {"/J:sub/NONE.JOB"};
    SimRun folder = job_run("folder", job_with(""));
    folder.tool_args = {"/J:sub"};
    for (const SimRun &run : {missing, folder}) {
        SCOPED_TRACE(run.run_name);
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 2);
        // Drops the three characters of "/J:", so "/J:sub/NONE.JOB" leaves "sub/NONE.JOB".
        const std::string name = run.tool_args[0].substr(3);
        EXPECT_EQ(last_line(result.stdout_text), "ERROR!! Job " + name + " cannot be read.");
        EXPECT_TRUE(result.trace.empty());
    }
}

// Puts a byte order mark first and then widens each character with a zero byte, which is enough
// for ASCII text: 'i' (0x69) becomes 00 69 in big-endian order and 69 00 in little-endian.
std::string utf16(const std::string &text, bool big_endian) {
    std::string wide = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : text) {
        // The braces build a two-character string that keeps its zero byte; a plain literal would
        // end at it.
        wide += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return wide;
}

struct SavedAsCase {
    const char *name;
    std::string text;
    int status;
    std::string line;
};

// This line and the next must stay above SAVED_AS_CASES, which copies them: objects in one source
// file are initialised in the order of their definitions.
const std::string UNICODE_LINE =
    "ERROR!! Job sub/EC.JOB is saved as Unicode; save it as plain text (ANSI).";
const std::string TOO_LARGE_LINE = "ERROR!! Job sub/EC.JOB is larger than 4096 bytes.";

// A job as editors save it: Notepad's byte order marks and "Unicode", old Macs' line ends, and
// one past the bound, which is told apart from one that cannot be read.
const SavedAsCase SAVED_AS_CASES[] = {
    {"Utf8ByteOrderMark", "\xEF\xBB\xBF" + job_with(""), 0, FLASH_OK_LINE},
    {"CarriageReturnsAlone", "image = EC.BIN\rsha256 = " + IMAGE_SHA + "\r", 0, FLASH_OK_LINE},
    {"Utf16LittleEndian", utf16(job_with(""), false), 1, UNICODE_LINE},
    {"Utf16BigEndian", utf16(job_with(""), true), 1, UNICODE_LINE},
    {"AZeroByte", job_with(std::string("; a\0b\r\n", 7)), 1, UNICODE_LINE},
    {"LargerThan4096Bytes", job_with("; " + std::string(4096, '-') + "\r\n"), 2, TOO_LARGE_LINE},
    {"Utf16LargerThan4096Bytes", utf16(job_with("; " + std::string(4096, '-')), false), 1,
     UNICODE_LINE},
};

TEST(Job, AJobIsReadAsEditorsSaveIt) {
    for (const SavedAsCase &c : SAVED_AS_CASES) {
        SCOPED_TRACE(c.name);
        SimResult result = run_sim(job_run(c.name, c.text));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(last_line(result.stdout_text), c.line);
        // An equality, so it checks both ways: a job that is accepted must reach the ports, and a
        // refused one must not write to them.
        EXPECT_EQ(writes_to_kbc_or_ec(result.trace), c.status == 0);
    }
}

// /J stands alone; only /L joins it, and then the job names no log of its own.
TEST(Job, OnlyALogJoinsAJob) {
    struct SwitchCase {
        std::vector<std::string> args;
        std::string job_lines;
        std::string line;
    };
    // The switch blamed is the one that comes second: /B after /J, but /J itself after /C. In the
    // last row the clash is with the job's own log line, yet the message names the switch.
    const SwitchCase cases[] = {
        {{JOB_SWITCH, "/B:OLD.BIN"}, "", "ERROR!! Switch /B:OLD.BIN is not valid."},
        {{"/C", JOB_SWITCH}, "", "ERROR!! Switch /J:sub/EC.JOB is not valid."},
        {{JOB_SWITCH, "/L:RUN.LOG"},
         "log = ROW.LOG\r\n",
         "ERROR!! Switch /L:RUN.LOG is not valid."},
    };
    int index = 0;
    for (const SwitchCase &c : cases) {
        SimRun run = job_run("switch" + std::to_string(index++), job_with(c.job_lines));
        run.tool_args = c.args;
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(last_line(result.stdout_text), c.line);
        EXPECT_TRUE(result.trace.empty());
    }
    SimRun with_log = job_run("with_log", job_with(""));
    // Here the log switch comes before the job. Its name is taken as typed, so RUN.LOG lands
    // outside sub, unlike a log named in the job.
    with_log.tool_args = {"/L:RUN.LOG", JOB_SWITCH};
    EXPECT_EQ(run_sim(with_log).status, 0);
    bool exists = false;
    run_file(with_log, "RUN.LOG", &exists);
    EXPECT_TRUE(exists);
}

// The job's own log is kept beside it.
TEST(Job, TheJobsLogIsBesideTheJob) {
    SimRun run = job_run("log", job_with("log = ROW.LOG\r\n"));
    EXPECT_EQ(run_sim(run).status, 0);
    bool exists = false;
    const std::vector<uint8_t> log = run_file(run, "sub/ROW.LOG", &exists);
    EXPECT_TRUE(exists);
    const std::string text(log.begin(), log.end());
    EXPECT_NE(text.find("image: sub/EC.BIN 131072 bytes sha256 " + IMAGE_SHA + "\r\n"),
              std::string::npos);
}

} // namespace

namespace {

struct AutoCase {
    const char *name;
    std::string smbios;
    int taken; // STEM.B00 on to this many already beside the job
    std::string backup;
};

// The serial is put in capitals and loses its dash and space: "pf-123 45a" gives PF12345A. Of a
// longer one the last eight characters count, so SN0123456789 gives 23456789. With B00 and B01
// present, the next free ending is B02.
const AutoCase AUTO_CASES[] = {
    {"Serial", "ACME:X1:pf-123 45a", 0, "PF12345A.B00"},
    {"LongSerial", "ACME:X1:SN0123456789", 0, "23456789.B00"},
    {"Taken", "ACME:X1:PF12345A", 2, "PF12345A.B02"},
    {"NoSmbios", "none", 0, "NOSERIAL.B00"},
};

// backup = auto: a name from the serial number, beside the job, that no file has yet.
TEST(Job, AutoBackupNamesItsFileFromTheSerialNumber) {
    for (const AutoCase &c : AUTO_CASES) {
        SCOPED_TRACE(c.name);
        SimRun run = job_run(c.name, job_with("backup = auto\r\n"), {"--smbios", c.smbios});
        const std::string stem = c.backup.substr(0, c.backup.size() - 4);
        for (int i = 0; i < c.taken; ++i) {
            // The fixed "B0" prefix only suits values of taken up to 10.
            write_file(run_folder(run) + "/sub/" + stem + ".B0" + std::to_string(i), {1});
        }
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 0);
        bool exists = false;
        const std::vector<uint8_t> backup = run_file(run, "sub/" + c.backup, &exists);
        EXPECT_TRUE(exists);
        // The backup is as long as the image and holds the flash's contents from before the run.
        EXPECT_EQ(backup, std::vector<uint8_t>(IMAGE_SIZE, 0xFF));
    }
}

TEST(Job, AutoBackupWithEveryNameTakenIsRefused) {
    // A short serial is used as it is, without padding, so the stem is S1.
    SimRun run = job_run("all_taken", job_with("backup = auto\r\n"), {"--smbios", "A:B:S1"});
    for (int i = 0; i < 100; ++i) {
        // Pads to two digits, 7 to "07", so that the loop fills each ending from B00 to B99.
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        write_file(run_folder(run) + "/sub/S1.B" + number, {1});
    }
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(last_line(result.stdout_text), "ERROR!! No free backup name for S1.");
    EXPECT_FALSE(writes_to_kbc_or_ec(result.trace));
}

} // namespace
