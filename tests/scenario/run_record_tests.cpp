// /L:FILE: the record of a run, appended to the log once the keyboard works again, with the
// image's and the copy's SHA-256 from the passes the run makes anyway and each block's outcome.
#include "tests/support/sim_runner.h"
#include "tests/support/test_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace testsupport;

namespace {

// Each test runs the simulated tool with /L: and compares the log it leaves with the lines the run
// should have produced. logged_run pairs an image with the tool's arguments and the simulator's
// options, run_sim carries the run out, and log_lines splits the log while checking its bytes. The
// expected file lines are built from the files in the run's folder, so they can be made only after
// the run, when a backup or a copy exists. The later tests cover a log shared by two runs, logs
// that cannot be written, and a run without the switch.
const size_t BLOCK_BYTES = 65536;
// The date and time are those of a run without a --date-time option; a test that sets its own
// clock spells out its headings.
const std::string HEADING = "=== morvi 1.1.0 2026-01-01 12:00:00";
const std::string NO_MACHINE = "machine: unknown (no SMBIOS)";
const std::string WINBOND = "ec: port 0x62/0x66, flash ID 0xEF (Winbond)";
const char FLASH_OK[] = "EC rom flash ok. Please remove all power source to reset EC.";

// The host's own tool is the oracle, not the core's SHA-256.
std::string host_sha256(const std::string &path) {
    std::string out;
    std::string err;
    // A failure comes back as text in place of a digest, so the comparison of the log's lines
    // fails and shows the tool's error.
    if (run_program({"/usr/bin/sha256sum", path}, &out, &err) != 0 || out.size() < 64) {
        return "sha256sum failed: " + err;
    }
    // sha256sum prints the digest first, as 64 hex digits, and the file's name after it.
    return out.substr(0, 64);
}

// The log's lines; every one must end in CR LF and hold only printable ASCII.
std::vector<std::string> log_lines(const SimRun &run, const std::string &name = "MORVI.LOG") {
    bool exists = false;
    const std::vector<uint8_t> bytes = run_file(run, name, &exists);
    EXPECT_TRUE(exists) << name << " is missing";
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = static_cast<char>(bytes[i]);
        // Only the pair ends a line. A lone CR or LF falls through to the check below and fails
        // there as a control character.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            lines.push_back(line);
            line.clear();
            // Steps over the LF; the loop's own increment steps over the CR.
            ++i;
            continue;
        }
        // A byte of 0x80 or more fails on either kind of char: where char is signed it is negative
        // and below 0x20, where unsigned it is above 0x7F.
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << i << " is " << int(bytes[i]);
        line += c;
    }
    // Text after the last CR LF is not among the returned lines, so it has to be caught here.
    EXPECT_EQ(line, "") << "the log ends inside a line";
    return lines;
}

// The file must exist by now, since file_size throws if it does not. For an image of one block the
// line reads "image: IMAGE.BIN 65536 bytes sha256 " and then the digest.
std::string file_line(const std::string &label, const SimRun &run, const std::string &name) {
    const std::string path = run_folder(run) + "/" + name;
    return label + ": " + name + " " + std::to_string(std::filesystem::file_size(path)) +
           " bytes sha256 " + host_sha256(path);
}

SimRun logged_run(const std::string &name, std::vector<uint8_t> image,
                  std::vector<std::string> tool_args, std::vector<std::string> options = {}) {
    SimRun run = flash_run(std::move(image), std::move(options), name);
    // Replaces the whole argument list, so a caller that wants the image flashed or verified must
    // name "@IMAGE" itself.
    run.tool_args = std::move(tool_args);
    return run;
}

struct RecordCase {
    const char *name;
    std::vector<std::string> tool_args;
    // These go to the simulator, not to the tool, so they do not show in the record's command
    // line.
    std::vector<std::string> options;
    // Whether the flash is given the old pattern before the run, for the cases whose outcome
    // depends on what it held.
    bool old_flash;
    int status;
    // The record with "@IMAGE", "@BACKUP" and "@READ" for the lines of those files.
    std::vector<std::string> record;
};

// The last number of a corrupt fault is how often the block reads back wrong. With 2, block 1
// succeeds on its third attempt; 10 fail the flash but let the restore succeed; 20 fail the
// restore as well. Block 2 is "read" in the restore cases because the backup took it before the
// flash stopped at block 1, and without a backup it is not listed at all. /S:128K is two blocks of
// 65536 bytes, hence "0 read, 1 read". Lines that do not apply are left out: no blocks for /I, and
// no ec line when the ports do not open.
const RecordCase RECORD_CASES[] = {
    {"Flash",
     {"@IMAGE", "/L:MORVI.LOG"},
     {},
     false,
     0,
     {HEADING, "command: IMAGE.BIN /L:MORVI.LOG", NO_MACHINE, "@IMAGE", WINBOND,
      "blocks: 0 written, 1 written, 2 written", "time: 2 s",
      std::string("result: 0 ") + FLASH_OK}},
    {"FlashWithRetriesAndOtherPair",
     {"/l:MORVI.LOG", "@IMAGE", "1"},
     {"--ec-pair", "1", "--flash-id", "0xC2", "--fault", "corrupt:1:9:2"},
     false,
     0,
     {HEADING, "command: /l:MORVI.LOG IMAGE.BIN 1", NO_MACHINE, "@IMAGE",
      "ec: port 0x68/0x6C, flash ID 0xC2 (Macronix)",
      "blocks: 0 written, 1 written after 3 attempts, 2 written", "time: 2 s",
      std::string("result: 0 ") + FLASH_OK}},
    {"FailedFlashRestoredFromTheBackup",
     {"@IMAGE", "/B:OLD.BIN", "/L:MORVI.LOG"},
     {"--fault", "corrupt:1:100:10"},
     true,
     5,
     {HEADING, "command: IMAGE.BIN /B:OLD.BIN /L:MORVI.LOG", NO_MACHINE, "@IMAGE", "@BACKUP",
      WINBOND, "blocks: 0 restored, 1 restored, 2 read", "time: 7 s",
      "result: 5 EC rom restored from OLD.BIN."}},
    // A copy that wrote 5 for a failed restore, or named a failed flash's status wrongly, would
    // pass the cases above.
    {"FailedFlashWithoutABackup",
     {"@IMAGE", "/L:MORVI.LOG"},
     {"--fault", "corrupt:1:100:10"},
     false,
     3,
     {HEADING, "command: IMAGE.BIN /L:MORVI.LOG", NO_MACHINE, "@IMAGE", WINBOND,
      "blocks: 0 written, 1 failed", "time: 4 s", "result: 3 ERROR!! Block 1 verify failed."}},
    {"FailedRestore",
     {"@IMAGE", "/B:OLD.BIN", "/L:MORVI.LOG"},
     {"--fault", "corrupt:1:100:20"},
     true,
     3,
     {HEADING, "command: IMAGE.BIN /B:OLD.BIN /L:MORVI.LOG", NO_MACHINE, "@IMAGE", "@BACKUP",
      WINBOND, "blocks: 0 restored, 1 failed, 2 read", "time: 10 s",
      "result: 3 ERROR!! EC rom could not be restored from OLD.BIN."}},
    {"VerifyThatDiffers",
     {"@IMAGE", "/V", "/L:MORVI.LOG"},
     {},
     true,
     4,
     {HEADING, "command: IMAGE.BIN /V /L:MORVI.LOG", NO_MACHINE, "@IMAGE", WINBOND,
      "blocks: 0 differs, 1 differs, 2 differs", "time: 0 s",
      "result: 4 ERROR!! Block 0 differs from the image."}},
    {"Read",
     {"/R:COPY.BIN", "/S:128K", "/L:MORVI.LOG"},
     {},
     true,
     0,
     {HEADING, "command: /R:COPY.BIN /S:128K /L:MORVI.LOG", NO_MACHINE, "@READ", WINBOND,
      "blocks: 0 read, 1 read", "time: 1 s",
      "result: 0 EC rom read ok. Please remove all power source to reset EC."}},
    {"Identify",
     {"/I", "/L:MORVI.LOG"},
     {"--flash-id", "0x42"},
     false,
     0,
     {HEADING, "command: /I /L:MORVI.LOG", NO_MACHINE,
      "ec: port 0x62/0x66, flash ID 0x42 (unknown maker)", "time: 0 s",
      "result: 0 Please remove all power source to reset EC."}},
    {"CheckThatRefuses",
     {"@IMAGE", "/L:MORVI.LOG"},
     {"--no-ec"},
     false,
     2,
     {HEADING, "command: IMAGE.BIN /L:MORVI.LOG", NO_MACHINE, "time: 0 s",
      "result: 2 ERROR!! Port 0x66 0x62 does not open."}},
};

// Call it after the run: OLD.BIN and COPY.BIN are made by the tool. A placeholder must be the
// whole entry to be replaced; other entries are taken as they stand.
std::vector<std::string> expected_record(const RecordCase &c, const SimRun &run) {
    std::vector<std::string> lines;
    for (const std::string &line : c.record) {
        if (line == "@IMAGE") {
            lines.push_back(file_line("image", run, "IMAGE.BIN"));
        } else if (line == "@BACKUP") {
            lines.push_back(file_line("backup", run, "OLD.BIN"));
        } else if (line == "@READ") {
            lines.push_back(file_line("read", run, "COPY.BIN"));
        } else {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(RunRecord, EachFormLeavesItsRecordWithTheLinesThatApply) {
    for (const RecordCase &c : RECORD_CASES) {
        SCOPED_TRACE(c.name);
        SimRun run = logged_run(c.name, pattern_image(3 * BLOCK_BYTES), c.tool_args, c.options);
        if (c.old_flash) {
            give_old_flash(run, old_flash_pattern());
        }
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, c.status);
        // Compares the whole log, so a missing, extra or misplaced line fails the case, as would a
        // record left by another run.
        EXPECT_EQ(log_lines(run), expected_record(c, run));
    }
}

// The time from the run's start to its record, in whole seconds of the platform's clock.
TEST(RunRecord, TimeCountsTheSecondsTheRunTook) {
    SimRun run = logged_run("run", pattern_image(2 * BLOCK_BYTES), {"@IMAGE", "/L:MORVI.LOG"},
                            {"--erase-latency", "1000000"});
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 0);
    const std::vector<std::string> lines = log_lines(run);
    // Heading, command, machine, image, ec, blocks, time and result make eight lines, which puts
    // the time at index 6. The assertion keeps the index within the vector.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[6], "time: 3 s");
}

TEST(RunRecord, ABlankBlockAndAnUntouchedOneAreNamedSo) {
    std::vector<uint8_t> image = pattern_image(3 * BLOCK_BYTES);
    // Block 1 of the image holds only 0xFF, the state an erase leaves, so the record calls it
    // blank and not written.
    std::fill(image.begin() + BLOCK_BYTES, image.begin() + 2 * BLOCK_BYTES, 0xFF);
    SimRun run = logged_run("run", image, {"@IMAGE", "/C", "/L:MORVI.LOG"});
    std::vector<uint8_t> flash = old_flash_pattern();
    // Block 0 of the flash already equals the image, which is what lets /C leave it untouched;
    // block 2 still differs and is written.
    std::copy(image.begin(), image.begin() + BLOCK_BYTES, flash.begin());
    give_old_flash(run, flash);
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 0);
    const std::vector<std::string> lines = log_lines(run);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1], "command: IMAGE.BIN /C /L:MORVI.LOG");
    EXPECT_EQ(lines[5], "blocks: 0 untouched, 1 blank, 2 written");
}

TEST(RunRecord, TwoRunsIntoOneLogKeepBothRecordsWhole) {
    SimRun first = logged_run("run", pattern_image(BLOCK_BYTES), {"@IMAGE", "/L:MORVI.LOG"},
                              {"--date-time", "2026-12-25T14:03:11"});
    ASSERT_EQ(run_sim(first).status, 0);
    // The same run name as the first gives the same folder, so this record is appended to the
    // first run's log.
    SimRun second = logged_run("run", pattern_image(BLOCK_BYTES), {"@IMAGE", "/V", "/L:MORVI.LOG"},
                               {"--date-time", "2026-12-25T14:05:59"});
    // The image from the first run stays in place, so one expected image line serves both records.
    second.write_image = false;
    // The second simulation is given its flash here: /V must find the image in it to report "0
    // equal".
    give_old_flash(second, pattern_image(BLOCK_BYTES));
    ASSERT_EQ(run_sim(second).status, 0);
    const std::string image = file_line("image", first, "IMAGE.BIN");
    EXPECT_EQ(
        log_lines(first),
        (std::vector<std::string>{
            "=== morvi 1.1.0 2026-12-25 14:03:11", "command: IMAGE.BIN /L:MORVI.LOG", NO_MACHINE,
            image, WINBOND, "blocks: 0 written", "time: 0 s", std::string("result: 0 ") + FLASH_OK,
            "=== morvi 1.1.0 2026-12-25 14:05:59", "command: IMAGE.BIN /V /L:MORVI.LOG", NO_MACHINE,
            image, WINBOND, "blocks: 0 equal", "time: 0 s",
            "result: 0 EC rom verify ok. Please remove all power source to reset EC."}));
}

// The record's head is written and flushed before the first EC session: a log that takes no
// byte ends the run with nothing sent, instead of a flash whose record is lost.
TEST(RunRecord, ALogThatTakesNoByteEndsTheRunBeforeAnythingIsSent) {
    SimRun run = logged_run("run", pattern_image(BLOCK_BYTES), {"@IMAGE", "/L:MORVI.LOG"},
                            {"--fault", "write-error:log"});
    run.redirect_stdout = true;
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 2);
    // The port line comes before the error, so this failure arises after the ports were looked at,
    // unlike a log that cannot be opened.
    const std::string last = "Use port: 0x62/0x66\r\nERROR!! Log MORVI.LOG cannot be written.\r\n";
    // Without this the subtraction below could wrap around and substr would throw.
    ASSERT_GE(result.stdout_text.size(), last.size());
    EXPECT_EQ(result.stdout_text.substr(result.stdout_text.size() - last.size()), last);
    // The ports may have been read by now, so the trace is checked for writes and not for being
    // empty.
    EXPECT_TRUE(nothing_written(result.trace));
    EXPECT_EQ(run_file(run, "MORVI.LOG"), std::vector<uint8_t>{});
}

struct UnwritableCase {
    const char *name;
    std::vector<std::string> tool_args;
    // The last line expected on the console, without its CR LF.
    std::string line;
};

// The log is opened before the checks: the run then ends before any port is read.
const UnwritableCase UNWRITABLE_CASES[] = {
    {"MissingFolder",
     {"@IMAGE", "/L:NOFOLDER/MORVI.LOG"},
     "ERROR!! Log NOFOLDER/MORVI.LOG cannot be written."},
    {"AFolder", {"/I", "/L:."}, "ERROR!! Log . cannot be written."},
    {"ADevice",
     {"/R:COPY.BIN", "/S:64K", "/L:/dev/null"},
     "ERROR!! Log /dev/null cannot be written."},
};

TEST(RunRecord, ALogThatCannotBeOpenedEndsTheRunBeforeAnyPortIsRead) {
    for (const UnwritableCase &c : UNWRITABLE_CASES) {
        SCOPED_TRACE(c.name);
        SimRun run = logged_run(c.name, pattern_image(BLOCK_BYTES), c.tool_args);
        run.redirect_stdout = true;
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 2);
        const std::string tail = c.line + "\r\n";
        ASSERT_GE(result.stdout_text.size(), tail.size());
        EXPECT_EQ(result.stdout_text.substr(result.stdout_text.size() - tail.size()), tail);
        // Stricter than a check for writes: not even a read of a port may have taken place.
        EXPECT_TRUE(result.trace.empty());
        // Starts as true so that the check below passes only if run_file reports the file missing.
        // It matters for the /R case, where COPY.BIN would be the run's output.
        bool exists = true;
        run_file(run, "COPY.BIN", &exists);
        EXPECT_FALSE(exists);
    }
}

TEST(RunRecord, WithoutTheSwitchNoLogIsWritten) {
    SimRun run = logged_run("run", pattern_image(BLOCK_BYTES), {"@IMAGE"});
    ASSERT_EQ(run_sim(run).status, 0);
    // Looks at every entry in the run's folder, so a log under a name other than MORVI.LOG would
    // be found too. Subfolders are not searched, and the extension is matched in upper case only.
    for (const auto &entry : std::filesystem::directory_iterator(run_folder(run))) {
        EXPECT_NE(entry.path().extension(), ".LOG") << entry.path();
    }
}

} // namespace
