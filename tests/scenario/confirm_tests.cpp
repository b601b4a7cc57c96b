// A job that asks before anything is sent (confirm = yes), and the run of MORVI.EFI started by the
// firmware (morvi-sim --boot), which asks unless its job says not to and then counts down.
#include "platform/sim/sim_run.h"
#include "tests/support/expectations.h"
#include "tests/support/job_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/sim_runner.h"
#include "tests/support/test_folder.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const char BOOT_JOB[] = "sub/MORVI.JOB";
const std::string MACHINE = "ACME:X1:PF-1234/5678";
const std::vector<uint8_t> BLANK_FLASH(DEFAULT_TEST_FLASH_SIZE, 0xFF);

// The rows of the screen that hold text, without the cursor line.
std::vector<std::string> rows_with_text(const std::vector<std::string> &screen) {
    std::vector<std::string> rows;
    for (size_t i = 0; i + 1 < screen.size(); ++i) {
        rows.push_back(screen[i]);
    }
    while (!rows.empty() && rows.back().empty()) {
        rows.pop_back();
    }
    return rows;
}

std::vector<std::string> rows_from(const std::vector<std::string> &screen, size_t first_row) {
    std::vector<std::string> rows = rows_with_text(screen);
    return std::vector<std::string>(rows.begin() + static_cast<long>(first_row - 1), rows.end());
}

// The job's run as the firmware starts it: no tool command line, the job in the stick's place.
SimRun boot_run(const std::string &name, const std::string &job_text,
                std::vector<std::string> options = {}) {
    SimRun run = job_run(name, job_text, std::move(options));
    std::filesystem::rename(run_folder(run) + "/sub/EC.JOB", run_folder(run) + "/" + BOOT_JOB);
    run.options.insert(run.options.end(), {"--boot", BOOT_JOB});
    run.tool_args = {};
    return run;
}

uint64_t first_kbc_write_us(const std::vector<TraceLine> &trace) {
    for (const TraceLine &line : trace) {
        if (line.direction == 'W' && line.port == KBC_PORT) {
            return line.time_us;
        }
    }
    return 0;
}

// The summary in the rows where the progress rows will be drawn, the question under it; the
// answer is read before anything is written to the 8042 or the EC.
TEST(Confirm, TheSummaryAndTheQuestionComeBeforeAnythingIsSent) {
    SimRun run =
        job_run("esc", job_with("confirm = yes\r\nbackup = auto\r\nchanged-only = yes\r\n"),
                {"--keys", "\\e", "--smbios", MACHINE});
    run.redirect_stdout = false;
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(rows_from(result.screen, 7), (std::vector<std::string>{
                                               "Input Filename: sub/EC.BIN",
                                               "Use port: 0x62/0x66",
                                               "Image  : sub/EC.BIN, 131072 bytes, SHA-256 ok",
                                               "Machine: ACME X1, serial PF-1234/5678",
                                               "Blocks : 2, those that differ erased and written",
                                               "Backup : sub/12345678.B00",
                                               "Press Y to flash, Esc to cancel.",
                                               "Cancelled.",
                                           }));
    EXPECT_FALSE(writes_to_kbc_or_ec(result.trace));
    EXPECT_EQ(result.flash, BLANK_FLASH);
    bool exists = true;
    run_file(run, "sub/12345678.B00", &exists);
    EXPECT_FALSE(exists) << "a cancelled run creates no backup";
}

// Once Y was pressed the summary is gone: the screen, the output and the port traffic are those
// of the job that does not ask, with standard output on the screen or in a file.
TEST(Confirm, AfterYTheRunIsTheOneThatDoesNotAsk) {
    for (const bool redirected : {false, true}) {
        SCOPED_TRACE(redirected);
        SimRun asked = job_run("asked", job_with("confirm = yes\r\n"), {"--keys", "y"});
        SimRun unasked = job_run("unasked", job_with("confirm = no\r\n"));
        for (SimRun *run : {&asked, &unasked}) {
            run->options.insert(run->options.end(), {"--smbios", MACHINE});
            run->redirect_stdout = redirected;
        }
        const SimResult by_asking = run_sim(asked);
        const SimResult without = run_sim(unasked);
        EXPECT_EQ(by_asking.status, 0);
        EXPECT_EQ(by_asking.screen, without.screen);
        EXPECT_EQ(by_asking.stdout_text, without.stdout_text);
        EXPECT_EQ(trace_text(by_asking.trace), trace_text(without.trace));
        EXPECT_EQ(by_asking.flash, without.flash);
    }
}

struct AnswerCase {
    const char *keys;
    int status; // 70: the tool still waits once the keys ran out
    bool flashed;
};

// Y in either case flashes, Esc and N in either case cancel; every other key, Enter among them
// (the one that picked the stick in a boot menu), is no answer.
const AnswerCase ANSWER_CASES[] = {
    {"y", 0, true},    {"Y", 0, true},     {"n", 2, false},     {"N", 2, false},
    {"\\e", 2, false}, {"\\r", 70, false}, {"x\\r y", 0, true}, {"\\r\\rn", 2, false},
};

TEST(Confirm, OnlyYFlashesAndOnlyEscOrNCancels) {
    for (const AnswerCase &c : ANSWER_CASES) {
        SCOPED_TRACE(c.keys);
        SimResult result =
            run_sim(job_run("answer", job_with("confirm = yes\r\n"), {"--keys", c.keys}));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(writes_to_kbc_or_ec(result.trace), c.flashed);
        if (c.status == 2) {
            EXPECT_EQ(last_line(result.stdout_text), "Cancelled.");
        }
    }
}

// The question is on the screen even when standard output goes to a file; the file has only
// the tool's own lines.
TEST(Confirm, TheQuestionStaysOnTheScreenWhenTheOutputIsRedirected) {
    SimResult result =
        run_sim(job_run("redirected", job_with("confirm = yes\r\n"), {"--keys", "n"}));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(rows_from(result.screen, 9), (std::vector<std::string>{
                                               "Image  : sub/EC.BIN, 131072 bytes, SHA-256 ok",
                                               "Machine: unknown (no SMBIOS)",
                                               "Blocks : 2 to erase and write",
                                               "Backup : none",
                                               "Press Y to flash, Esc to cancel.",
                                           }));
    EXPECT_EQ(last_line(result.stdout_text), "Cancelled.");
    EXPECT_EQ(result.stdout_text.find("Press Y"), std::string::npos);
}

// No key comes: the run stops where it waits, having sent nothing.
TEST(Confirm, AWaitWithNoKeyLeftEndsTheRunWithStatus70) {
    SimResult result = run_sim(job_run("no_key", job_with("confirm = yes\r\n")));
    EXPECT_EQ(result.status, 70);
    EXPECT_NE(result.stderr_text.find("the tool waits for a key and --keys has none left"),
              std::string::npos);
    EXPECT_FALSE(writes_to_kbc_or_ec(result.trace));
}

// Keys typed ahead are thrown away before the question, and the key is asked for after the
// port probes and before the keyboard window opens.
TEST(Confirm, KeysTypedAheadAreDroppedBeforeTheQuestion) {
    sim::MachineConfig config = config_with({});
    config.keys_pressed = "y";
    sim::Machine machine(config);
    const std::string folder = fresh_test_folder(MORVI_TEST_TMP);
    const std::string job = job_with("confirm = yes\r\n");
    write_file(folder + "/EC.BIN", IMAGE);
    write_file(folder + "/EC.JOB", std::vector<uint8_t>(job.begin(), job.end()));

    sim::SimRun run =
        sim::run_morvi(machine, {"MORVI.EXE", "/J:" + path_from_here(folder) + "/EC.JOB"}, true);

    EXPECT_EQ(run.exit_status, 0) << run.stdout_text;
    ASSERT_GE(run.keyboard_calls.size(), 3u);
    EXPECT_EQ(run.keyboard_calls[0].call, sim::KeyboardCall::KeysDiscard);
    EXPECT_EQ(run.keyboard_calls[1].call, sim::KeyboardCall::KeyWait);
    EXPECT_EQ(run.keyboard_calls[2].call, sim::KeyboardCall::WindowOpen);
    // The probes: the EC's status and data, the 8042's status.
    EXPECT_EQ(run.keyboard_calls[1].accesses_before, 3u);
}

struct BootCase {
    const char *name;
    std::string job_lines;
    std::string keys;
    int status;
    std::vector<std::string> stdout_lines; // after the port line
    bool flashed;
};

const BootCase BOOT_CASES[] = {
    // Started by the firmware, a job that says nothing about it asks.
    {"AsksByDefault", "", "y", 0, {FLASH_OK_LINE}, true},
    // A refusal the one at the screen chose waits for a key, then goes back to the boot manager.
    {"EscCancels", "", "\\e.", 2, {"Cancelled."}, false},
    {"CountdownKeyCancels", "confirm = no\r\n", "x.", 2, {"Cancelled."}, false},
    {"CountdownRunsOut", "confirm = no\r\n", "", 0, {FLASH_OK_LINE}, true},
    {"ModelRefused",
     "model = X9\r\n",
     ".",
     2,
     {"ERROR!! This machine is ACME X1, not one the job names."},
     false},
};

TEST(BootMode, RunsTheJobOfTheStick) {
    for (const BootCase &c : BOOT_CASES) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options = {"--smbios", MACHINE};
        if (!c.keys.empty()) {
            options.insert(options.end(), {"--keys", c.keys});
        }
        SimRun run = boot_run(c.name, job_with(c.job_lines), options);
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(last_line(result.stdout_text), c.stdout_lines.back());
        EXPECT_NE(result.stdout_text.find("Input Filename: sub/EC.BIN\r\n"), std::string::npos);
        EXPECT_EQ(writes_to_kbc_or_ec(result.trace), c.flashed);
        EXPECT_EQ(result.flash == BLANK_FLASH, !c.flashed);
    }
}

// confirm = no: ten seconds of the clock pass, each counted on the screen, before 0xAD.
TEST(BootMode, TheCountdownTakesTenSeconds) {
    SimRun run = boot_run("countdown", job_with("confirm = no\r\n"), {"--smbios", MACHINE});
    run.trace_times = true;
    run.redirect_stdout = false;
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 0);
    EXPECT_GE(first_kbc_write_us(result.trace), 10'000'000u);
    EXPECT_LT(first_kbc_write_us(result.trace), 11'000'000u);

    SimRun cancelled =
        boot_run("cancelled", job_with("confirm = no\r\n"), {"--smbios", MACHINE, "--keys", "x."});
    cancelled.redirect_stdout = false;
    const SimResult stopped = run_sim(cancelled);
    EXPECT_EQ(rows_from(stopped.screen, 13),
              (std::vector<std::string>{"Flashing in 10 s; press any key to cancel. 10",
                                        "Cancelled.", "Press any key."}));
}

// No job on the stick: its refusal, the machine as /I names it, and a wait for a key; nothing
// read from any port.
TEST(BootMode, NoJobNamesTheMachineAndWaitsForAKey) {
    SimRun run = boot_run("no_job", job_with(""), {"--smbios", MACHINE, "--keys", "q"});
    std::filesystem::remove(run_folder(run) + "/" + BOOT_JOB);
    run.redirect_stdout = false;
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(
        rows_from(result.screen, 7),
        (std::vector<std::string>{"ERROR!! Job sub/MORVI.JOB cannot be read.",
                                  "Machine: ACME X1, serial PF-1234/5678", "Press any key."}));
    EXPECT_TRUE(result.trace.empty());

    // The sample job as shipped, not yet filled in: its line, and the machine too.
    SimRun sample = boot_run("sample", "image =\r\n", {"--smbios", MACHINE, "--keys", "q"});
    sample.redirect_stdout = false;
    EXPECT_EQ(
        rows_from(run_sim(sample).screen, 7),
        (std::vector<std::string>{"ERROR!! Job sub/MORVI.JOB line 1 is not valid.",
                                  "Machine: ACME X1, serial PF-1234/5678", "Press any key."}));

    SimRun no_key = boot_run("no_key", job_with(""));
    std::filesystem::remove(run_folder(no_key) + "/" + BOOT_JOB);
    EXPECT_EQ(run_sim(no_key).status, 70) << "the wait does not end without a key";
}

// Once anything was sent the tool never returns to the boot manager: it waits for the power.
TEST(BootMode, AfterAFlashTheToolWaitsForThePowerToGo) {
    sim::MachineConfig config = config_with({});
    config.keys_pressed = "y";
    for (const bool flash_id_differs : {false, true}) {
        SCOPED_TRACE(flash_id_differs);
        config.flash_id = flash_id_differs ? 0xBF : 0xEF;
        sim::Machine machine(config);
        const std::string folder = fresh_test_folder(MORVI_TEST_TMP);
        const std::string job = job_with("flash-id = 0xEF\r\n");
        write_file(folder + "/EC.BIN", IMAGE);
        write_file(folder + "/MORVI.JOB", std::vector<uint8_t>(job.begin(), job.end()));

        sim::SimRun run = sim::run_morvi_boot(machine, path_from_here(folder) + "/MORVI.JOB", true);

        EXPECT_EQ(run.exit_status, flash_id_differs ? 6 : 0);
        ASSERT_FALSE(run.keyboard_calls.empty());
        EXPECT_EQ(run.keyboard_calls.back().call, sim::KeyboardCall::PowerOffWait);
    }
}

} // namespace
