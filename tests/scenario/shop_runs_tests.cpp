// A shop's runs of one job on unit after unit: the log is the run's own file, what is flashed is
// what was checked, room is found before anything is sent, and a log's earlier records make a
// run ask before it flashes a unit again.
#include "platform/sim/sim_run.h"
#include "tests/support/expectations.h"
#include "tests/support/job_fixture.h"
#include "tests/support/sim_runner.h"
#include "tests/support/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace testsupport;

namespace {

const size_t BLOCK_BYTES = 65536;
const std::string MACHINE = "ACME:X1:PF12345A";
const std::string UUID = "4C4C4544-0042-3910-8056-B4C04F4A3132";
const std::string UUID_TAIL = "4F4A3132";
const std::vector<uint8_t> BLANK_FLASH(DEFAULT_TEST_FLASH_SIZE, 0xFF);

std::string text_of(const std::vector<uint8_t> &bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> bytes_of(const std::string &text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool exists_in(const SimRun &run, const std::string &name) {
    return std::filesystem::exists(run_folder(run) + "/" + name);
}

// The log's lines without their CR LF.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + 2;
    }
    return lines;
}

std::vector<std::string> lines_starting(const std::vector<std::string> &lines,
                                        const std::string &start) {
    std::vector<std::string> found;
    for (const std::string &line : lines) {
        if (line.rfind(start, 0) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

// ---- The log is the run's own file --------------------------------------------------------

struct OwnFileCase {
    const char *name;
    std::vector<std::string> tool_args;
    std::string log_as_typed;
};

const OwnFileCase OWN_FILE_CASES[] = {
    {"TheImage", {"@IMAGE", "/L:IMAGE.BIN"}, "IMAGE.BIN"},
    {"TheImageByAnotherPath", {"@IMAGE", "/L:./sub/../IMAGE.BIN"}, "./sub/../IMAGE.BIN"},
    {"TheBackupNotYetMade", {"@IMAGE", "/B:OLD.BIN", "/L:./OLD.BIN"}, "./OLD.BIN"},
    {"TheReadFile", {"/R:COPY.BIN", "/S:64K", "/L:COPY.BIN"}, "COPY.BIN"},
};

// Refused before any port is read; the image is as it was and no file was made.
TEST(ShopRuns, ALogThatIsOneOfTheRunsFilesIsRefused) {
    for (const OwnFileCase &c : OWN_FILE_CASES) {
        SCOPED_TRACE(c.name);
        SimRun run = flash_run(pattern_image(BLOCK_BYTES), {}, c.name);
        run.tool_args = c.tool_args;
        run.redirect_stdout = true;
        std::filesystem::create_directories(run_folder(run) + "/sub");
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(last_line(result.stdout_text),
                  "ERROR!! Log " + c.log_as_typed + " is one of the run's files.");
        EXPECT_TRUE(result.trace.empty());
        EXPECT_EQ(run_file(run, "IMAGE.BIN"), pattern_image(BLOCK_BYTES));
        EXPECT_FALSE(exists_in(run, "OLD.BIN"));
        EXPECT_FALSE(exists_in(run, "COPY.BIN"));
    }
}

TEST(ShopRuns, AJobsLogThatIsTheJobOrItsImageIsRefused) {
    for (const char *log : {"EC.JOB", "EC.BIN"}) {
        SCOPED_TRACE(log);
        const std::string job = job_with(std::string("log = ") + log + "\r\n");
        SimRun run = job_run(log, job);
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(last_line(result.stdout_text),
                  std::string("ERROR!! Log sub/") + log + " is one of the run's files.");
        EXPECT_EQ(run_file(run, "sub/EC.JOB"), bytes_of(job));
        EXPECT_EQ(run_file(run, "sub/EC.BIN"), IMAGE);
    }
}

struct LogStartCase {
    const char *name;
    std::string before;
    bool taken;
};

const LogStartCase LOG_START_CASES[] = {
    {"Empty", "", true},
    {"ARecord", "=== morvi 1.0.0 2026-01-01 12:00:00\r\nresult: 0 ok\r\n", true},
    {"NotesOfTheShop", "unit 17: keyboard dead\r\n", false},
    {"AnImage", std::string(BLOCK_BYTES, '\xA5'), false},
    {"AlmostARecord", "=== morvo 1.0.0\r\n", false},
};

// Only an empty log or one that begins with a record is appended to; any other file is left
// exactly as it was.
TEST(ShopRuns, AnExistingLogMustBeginWithARecord) {
    for (const LogStartCase &c : LOG_START_CASES) {
        SCOPED_TRACE(c.name);
        SimRun run = flash_run(pattern_image(BLOCK_BYTES), {}, c.name);
        run.tool_args = {"@IMAGE", "/L:RUN.LOG"};
        run.redirect_stdout = true;
        write_file(run_folder(run) + "/RUN.LOG", bytes_of(c.before));
        SimResult result = run_sim(run);
        const std::string log = text_of(run_file(run, "RUN.LOG"));
        if (c.taken) {
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(log.substr(0, c.before.size()), c.before);
            EXPECT_GT(log.size(), c.before.size());
        } else {
            EXPECT_EQ(result.status, 2);
            EXPECT_EQ(last_line(result.stdout_text),
                      "ERROR!! Log RUN.LOG is not a record of this tool.");
            EXPECT_EQ(log, c.before);
            EXPECT_TRUE(result.trace.empty());
        }
    }
}

// A log typed with the job records a job that cannot be read or is not valid, and is held
// against the files the job names once it is read.
TEST(ShopRuns, ALogTypedWithAJobRecordsTheJobsRefusal) {
    struct TypedCase {
        const char *name;
        std::string job;
        std::string log;
        int status;
        std::string line;
    };
    const TypedCase cases[] = {
        {"LineNotValid", job_with("flash-id = 0x1FF\r\n"), "sub/ROW.LOG", 1,
         "ERROR!! Job sub/EC.JOB line 4 is not valid."},
        {"SavedAsUnicode", job_with(std::string("; \0\r\n", 5)), "sub/ROW.LOG", 1,
         "ERROR!! Job sub/EC.JOB is saved as Unicode; save it as plain text (ANSI)."},
        // Opened before the job names its image, the log is first found to be no record.
        {"LogIsTheJobsImage", job_with(""), "sub/EC.BIN", 2,
         "ERROR!! Log sub/EC.BIN is not a record of this tool."},
        {"EmptyLogIsTheJobsBackup", job_with("backup = SAVED.BIN\r\n"), "sub/SAVED.BIN", 2,
         "ERROR!! Log sub/SAVED.BIN is one of the run's files."},
    };
    for (const TypedCase &c : cases) {
        SCOPED_TRACE(c.name);
        SimRun run = job_run(c.name, c.job);
        run.tool_args = {JOB_SWITCH, "/L:" + c.log};
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(last_line(result.stdout_text), c.line);
        EXPECT_TRUE(result.trace.empty());
        if (c.status == 1) {
            const std::vector<std::string> log = lines_of(text_of(run_file(run, c.log)));
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back(), "result: 1 " + c.line);
        } else {
            EXPECT_EQ(run_file(run, "sub/EC.BIN"), IMAGE);
            EXPECT_FALSE(exists_in(run, "sub/SAVED.BIN"));
        }
    }
}

// Found by fuzzing: a job refused for its second log must not record its refusal into the
// typed log when that is the job's own (empty) image.
TEST(ShopRuns, AJobsRefusalIsNotRecordedIntoItsOwnImage) {
    const std::string empty_sha =
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    SimRun run =
        job_run("empty", "log = ROW.LOG\r\nsha256 = " + empty_sha + "\r\nimage = EMPTY.BIN\r\n");
    write_file(run_folder(run) + "/sub/EMPTY.BIN", {});
    run.tool_args = {JOB_SWITCH, "/L:sub/EMPTY.BIN"};
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(last_line(result.stdout_text),
              "ERROR!! Log sub/EMPTY.BIN is one of the run's files.");
    EXPECT_EQ(run_file(run, "sub/EMPTY.BIN"), std::vector<uint8_t>{});
    EXPECT_TRUE(result.trace.empty());
}

// ---- What is flashed is what was checked --------------------------------------------------

struct ChangedCase {
    const char *name;
    size_t blocks;
    std::string pass;
    bool backup;
    bool logged;
    int status;
    std::string line;
};

const char CHANGED_LINE[] = "ERROR!! Image IMAGE.BIN changed while it was read.";

// The last block changes on the disk just before a later pass over the image. Found before the
// first erase the flash is as it was (2); after it, the failure's path with /B's restore (3,
// 5). A run that hashes nothing checks nothing and costs nothing more.
const ChangedCase CHANGED_CASES[] = {
    {"BeforeAnyErase", 1, "2", false, true, 2, CHANGED_LINE},
    {"AfterTheFirstErase", 3, "2", false, true, 3, CHANGED_LINE},
    {"AfterTheFirstEraseWithABackup", 3, "2", true, true, 5, "EC rom restored from OLD.BIN."},
    {"InTheFinalPass", 2, "3", false, true, 3, CHANGED_LINE},
    {"InTheFinalPassWithABackup", 2, "3", true, true, 5, "EC rom restored from OLD.BIN."},
    {"WithoutARecord", 2, "2", false, false, 0,
     "EC rom flash ok. Please remove all power source to reset EC."},
};

TEST(ShopRuns, AnImageChangedBetweenItsReadsIsNotFlashedAsChecked) {
    for (const ChangedCase &c : CHANGED_CASES) {
        SCOPED_TRACE(c.name);
        SimRun run = flash_run(pattern_image(c.blocks * BLOCK_BYTES),
                               {"--fault", "image-changes:" + c.pass}, c.name);
        run.tool_args = {"@IMAGE"};
        if (c.backup) {
            run.tool_args.push_back("/B:OLD.BIN");
        }
        if (c.logged) {
            run.tool_args.push_back("/L:RUN.LOG");
        }
        run.redirect_stdout = true;
        give_old_flash(run, old_flash_pattern());
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(last_line(result.stdout_text), c.line);
        EXPECT_EQ(run_file(run, "IMAGE.BIN"), pattern_image(c.blocks * BLOCK_BYTES))
            << "the fault changes what the tool reads, never the file itself";
        if (c.status == 2 || c.status == 5) {
            EXPECT_EQ(result.flash, old_flash_pattern());
        }
        if (c.logged) {
            const std::vector<std::string> lines = lines_of(text_of(run_file(run, "RUN.LOG")));
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), "result: " + std::to_string(c.status) + " " + c.line);
        }
    }
}

// ---- Room before anything is sent ---------------------------------------------------------

struct RoomCase {
    const char *name;
    std::vector<std::string> tool_args;
    std::string disk_free;
    int status;
    std::string line;
};

const RoomCase ROOM_CASES[] = {
    // Three blocks of backup and 64 KiB for the record.
    {"BackupAndRecordFit", {"@IMAGE", "/B:OLD.BIN", "/L:RUN.LOG"}, "262144", 0, ""},
    {"BackupFitsButNotTheRecord",
     {"@IMAGE", "/B:OLD.BIN", "/L:RUN.LOG"},
     "262143",
     2,
     "ERROR!! Not enough room on the disk for OLD.BIN."},
    {"BackupAlone",
     {"@IMAGE", "/B:OLD.BIN"},
     "196607",
     2,
     "ERROR!! Not enough room on the disk for OLD.BIN."},
    {"RecordAlone",
     {"@IMAGE", "/L:RUN.LOG"},
     "65535",
     2,
     "ERROR!! Not enough room on the disk for RUN.LOG."},
    {"ReadFile",
     {"/R:COPY.BIN", "/S:128K"},
     "131071",
     2,
     "ERROR!! Not enough room on the disk for COPY.BIN."},
};

TEST(ShopRuns, ADiskWithoutRoomForTheRunsFilesIsFoundBeforeAnythingIsSent) {
    for (const RoomCase &c : ROOM_CASES) {
        SCOPED_TRACE(c.name);
        SimRun run =
            flash_run(pattern_image(3 * BLOCK_BYTES), {"--disk-free", c.disk_free}, c.name);
        run.tool_args = c.tool_args;
        run.redirect_stdout = true;
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, c.status);
        if (c.status == 2) {
            EXPECT_EQ(last_line(result.stdout_text), c.line);
            EXPECT_TRUE(nothing_written(result.trace));
            EXPECT_FALSE(exists_in(run, "OLD.BIN"));
            EXPECT_FALSE(exists_in(run, "COPY.BIN"));
        }
    }
}

// ---- A run that did not end, and a unit flashed before ------------------------------------

SimRun shop_run(const std::string &job_lines, std::vector<std::string> options) {
    SimRun run = job_run("shop", job_with(job_lines), std::move(options));
    return run;
}

const char SHOP_JOB[] = "backup = auto\r\nlog = ROW.LOG\r\nconfirm = no\r\n";

// A power cut mid-flash leaves the record's head, which names the whole backup; the next run
// asks, takes no new backup (the flash may hold a mix of old and new blocks), and records the
// first one, which a failed flash would be written back from.
TEST(ShopRuns, AfterAPowerCutTheNextRunAsksAndKeepsTheFirstBackup) {
    SimRun cut = shop_run(SHOP_JOB, {"--smbios", MACHINE, "--fault", "power-cut:1"});
    give_old_flash(cut, old_flash_pattern());
    SimResult cut_result = run_sim(cut);
    ASSERT_EQ(cut_result.status, 72);
    const std::vector<std::string> head = lines_of(text_of(run_file(cut, "sub/ROW.LOG")));
    ASSERT_EQ(head.size(), 5u);
    EXPECT_EQ(head[2], "machine: ACME X1 serial PF12345A");
    const std::vector<uint8_t> old = old_flash_pattern();
    EXPECT_EQ(run_file(cut, "sub/PF12345A.B00"),
              std::vector<uint8_t>(old.begin(), old.begin() + IMAGE_SIZE));
    EXPECT_EQ(head[4].substr(0, 39), "backup: sub/PF12345A.B00 131072 bytes s");

    SimRun next = shop_run(SHOP_JOB, {"--smbios", MACHINE, "--keys", "y"});
    next.redirect_stdout = false;
    give_old_flash(next, cut_result.flash);
    SimResult next_result = run_sim(next);
    EXPECT_EQ(next_result.status, 0);
    EXPECT_FALSE(exists_in(next, "sub/PF12345A.B01"));
    const std::vector<std::string> log = lines_of(text_of(run_file(next, "sub/ROW.LOG")));
    const std::vector<std::string> backups = lines_starting(log, "backup: ");
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_EQ(backups[0], backups[1]);
    EXPECT_EQ(log.back(), "result: 0 EC rom flash ok. Please remove all power source to reset EC.");
}

// The flash after the cut fails: what it changed is written back from the first backup, which
// holds the flash as it was before either run.
TEST(ShopRuns, AFailedRunAfterAPowerCutRestoresTheFirstBackup) {
    SimRun cut = shop_run(SHOP_JOB, {"--smbios", MACHINE, "--fault", "power-cut:1"});
    give_old_flash(cut, old_flash_pattern());
    SimResult cut_result = run_sim(cut);
    ASSERT_EQ(cut_result.status, 72);
    ASSERT_NE(cut_result.flash, old_flash_pattern());
    SimRun next =
        shop_run(SHOP_JOB, {"--smbios", MACHINE, "--keys", "y", "--fault", "corrupt:1:100:10"});
    give_old_flash(next, cut_result.flash);
    SimResult result = run_sim(next);
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(last_line(result.stdout_text), "EC rom restored from sub/PF12345A.B00.");
    EXPECT_EQ(result.flash, old_flash_pattern());
}

// As MORVI.EFI runs it, whose backup takes a session of its own: after the cut the backup's
// line goes into the new run's record, after its head, and the flash's session draws the rows.
TEST(ShopRuns, WhereTheBackupHasASessionOfItsOwnTheNextRunRecordsTheFirstBackup) {
    const std::string folder = fresh_test_folder(MORVI_TEST_TMP);
    const std::string job = job_with(SHOP_JOB);
    write_file(folder + "/EC.BIN", IMAGE);
    write_file(folder + "/EC.JOB", bytes_of(job));
    // From the job's own folder: the names beside it stay short.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const std::vector<std::string> arguments = {"MORVI.EXE", "/J:EC.JOB"};
    sim::MachineConfig config = config_with({"power-cut:1"});
    config.files_wait_for_keyboard = true;
    config.smbios = sim::SmbiosStrings{true, "ACME", "X1", "PF12345A"};
    sim::Machine cut(config);
    EXPECT_EQ(sim::run_morvi(cut, arguments, true).exit_status, 72);

    config.faults.clear();
    config.flash_in = cut.ec().flash();
    config.keys_pressed = "y";
    sim::Machine next(config);
    const int status = sim::run_morvi(next, arguments, false).exit_status;
    std::filesystem::current_path(previous);
    ASSERT_EQ(status, 0);
    const std::vector<std::string> log = lines_of(text_of(read_file(folder + "/ROW.LOG")));
    std::vector<size_t> starts;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].rfind("=== morvi ", 0) == 0) {
            starts.push_back(i);
        }
    }
    ASSERT_EQ(starts.size(), 2u);
    const std::vector<std::string> first(log.begin(), log.begin() + long(starts[1]));
    const std::vector<std::string> second(log.begin() + long(starts[1]), log.end());
    EXPECT_EQ(lines_starting(first, "backup: ").size(), 1u);
    ASSERT_EQ(lines_starting(second, "backup: ").size(), 1u);
    EXPECT_EQ(lines_starting(second, "backup: ")[0], lines_starting(first, "backup: ")[0]);
    EXPECT_EQ(next.screen().render_row(10).substr(0, 11), "Erase   :**");
}

TEST(ShopRuns, TheRunAfterAPowerCutShowsWhyItAsks) {
    SimRun cut = shop_run(SHOP_JOB, {"--smbios", MACHINE, "--fault", "power-cut:0"});
    ASSERT_EQ(run_sim(cut).status, 72);
    SimRun next = shop_run(SHOP_JOB, {"--smbios", MACHINE, "--keys", "\\e"});
    next.redirect_stdout = false;
    SimResult result = run_sim(next);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.screen[8], "The run of 2026-01-01 12:00:00 did not end.");
    EXPECT_EQ(result.screen[12],
              "Backup : sub/PF12345A.B00 (taken before the run that did not end)");
    EXPECT_EQ(result.screen[13], "Press Y to flash, Esc to cancel.");
    EXPECT_TRUE(nothing_written(result.trace));
}

struct AgainCase {
    const char *name;
    std::string second_machine;
    bool asks;
};

// The same unit again asks (here: Esc, nothing sent); another unit of the model does not.
const AgainCase AGAIN_CASES[] = {
    {"SameUnit", MACHINE, true},
    {"SameUnitSerialWithTrailingBlanks", MACHINE + "  ", true},
    {"AnotherUnit", "ACME:X1:PF99999Z", false},
    {"NoSerialSameUuid", "ACME:X1::" + UUID, true},
    {"NoSerialAnotherUuid", "ACME:X1::00000000-1111-2222-3333-444455556666", false},
};

TEST(ShopRuns, AUnitFlashedWithThisImageIsAskedBeforeItIsFlashedAgain) {
    for (const AgainCase &c : AGAIN_CASES) {
        SCOPED_TRACE(c.name);
        const std::string first_machine =
            c.second_machine.find("::") != std::string::npos ? "ACME:X1::" + UUID : MACHINE;
        SimRun first = job_run(c.name, job_with(SHOP_JOB), {"--smbios", first_machine});
        ASSERT_EQ(run_sim(first).status, 0);
        SimRun again = job_run(c.name, job_with(SHOP_JOB), {"--smbios", c.second_machine});
        if (c.asks) {
            again.options.insert(again.options.end(), {"--keys", "\\e"});
        }
        again.redirect_stdout = false;
        SimResult result = run_sim(again);
        EXPECT_EQ(result.status, c.asks ? 2 : 0);
        if (c.asks) {
            EXPECT_EQ(result.screen[8],
                      "This machine was flashed with this image at 2026-01-01 12:00:00.");
            EXPECT_TRUE(nothing_written(result.trace));
        }
    }
}

// ---- Serial numbers that name no unit -----------------------------------------------------

struct PlaceholderCase {
    const char *name;
    std::string smbios;
    std::string stem;
};

const PlaceholderCase PLACEHOLDER_CASES[] = {
    {"OemWithUuid", "ACME:X1:To Be Filled By O.E.M.:" + UUID, UUID_TAIL},
    {"OemWithoutUuid", "ACME:X1:To Be Filled By O.E.M.", "NOSERIAL"},
    {"DefaultStringWithUuid", "ACME:X1:Default string:" + UUID, UUID_TAIL},
    {"EmptyWithoutUuid", "ACME:X1:", "NOSERIAL"},
    {"ZeroUuid", "ACME:X1:None:00000000000000000000000000000000", "NOSERIAL"},
};

// The backup takes the UUID's name, or NOSERIAL; the summary and the run's last line tell the
// technician to mark the unit with it; the record says "serial (none)" and names the UUID.
TEST(ShopRuns, AUnitWithoutASerialNumberIsNamedByItsUuidAndMarkedByItsBackup) {
    for (const PlaceholderCase &c : PLACEHOLDER_CASES) {
        SCOPED_TRACE(c.name);
        SimRun run =
            job_run(c.name, job_with("backup = auto\r\nlog = ROW.LOG\r\nconfirm = yes\r\n"),
                    {"--smbios", c.smbios, "--keys", "y"});
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 0);
        const std::string backup = "sub/" + c.stem + ".B00";
        EXPECT_TRUE(exists_in(run, backup));
        const std::string mark =
            "This unit has no serial number: mark it with its backup's name, " + backup + ".";
        EXPECT_EQ(last_line(result.stdout_text), mark);
        const std::vector<std::string> log = lines_of(text_of(run_file(run, "sub/ROW.LOG")));
        const std::vector<std::string> machine = lines_starting(log, "machine: ");
        ASSERT_EQ(machine.size(), 1u);
        EXPECT_EQ(machine[0].substr(0, 30), "machine: ACME X1 serial (none)");
        EXPECT_EQ(log.back(),
                  "result: 0 EC rom flash ok. Please remove all power source to reset EC.");
    }
}

// ---- The checks' order and the record's result line of a failure --------------------------

struct OrderCase {
    const char *name;
    std::string job_lines;
    std::vector<std::string> options;
    std::string line;
};

// Two neighbouring checks that both fail: the earlier one is named.
const OrderCase ORDER_CASES[] = {
    {"HashBeforeFlashSize",
     "flash-size = 64K\r\n",
     {},
     "ERROR!! Image sub/EC.BIN does not match the job's SHA-256."},
    {"FlashSizeBeforeSmbios",
     "flash-size = 64K\r\nmodel = X1\r\n",
     {"--smbios", "none"},
     "ERROR!! Image sub/EC.BIN is larger than the job's flash size."},
    {"SmbiosBeforeBackupName",
     "model = X1\r\nbackup = auto\r\n",
     {"--smbios", "none"},
     "ERROR!! This machine does not name its model (no SMBIOS)."},
};

TEST(ShopRuns, TheJobsChecksFailInTheirOrder) {
    for (const OrderCase &c : ORDER_CASES) {
        SCOPED_TRACE(c.name);
        std::string job = job_with(c.job_lines);
        if (std::string(c.name) == "HashBeforeFlashSize") {
            job.replace(job.find(IMAGE_SHA), 1, IMAGE_SHA[0] == '0' ? "1" : "0");
        }
        SimResult result = run_sim(job_run(c.name, job, c.options));
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(last_line(result.stdout_text), c.line);
    }
}

} // namespace
