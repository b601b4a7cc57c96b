// A row of machines booted over the network: the job and the image read from the server, the
// record and the backup stored in the upload folder under names of the unit's own, a failed
// transfer's own line with nothing sent, the machine's note that keeps a unit from a second
// flash, the record sent again after the flash, and the run's syslog line.
#include "controller/ec_flash_requests.h"
#include "platform/platform.h"
#include "platform/sim/sim_run.h"
#include "tests/support/expectations.h"
#include "tests/support/job_fixture.h"
#include "tests/support/sim_runner.h"
#include "tests/support/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace testsupport;

namespace {

const char BOOT_JOB[] = "http://sim/MORVI.JOB";
const std::string UPLOAD = "upload = http://sim/results/\r\n";
// The unit's stem: the serial, the NIC's address, the machine's clock (the simulated PC's
// default, 2026-01-01 12:00:00).
const std::string STEM = "PF12345A-525400123456-20260101120000";
const std::string LOG_NAME = "http://sim/results/" + STEM + ".LOG";

std::string file_text(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> stdout_lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + 2;
    }
    return lines;
}

bool holds_line(const std::vector<std::string> &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> folder_names(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The server's folder (the job, the image and an empty upload folder) and the machine's note,
// which outlives the runs of one test as the firmware keeps it.
struct Server {
    // One test's folder serves all its servers, each in a folder of its own.
    static int made() {
        static int count = 0;
        return ++count;
    }
    std::string folder = fresh_test_folder(MORVI_TEST_TMP) + "/server" + std::to_string(made());
    std::string results = folder + "/results";
    std::string note = folder + "/note.bin";
    std::string syslog = folder + "/syslog.txt";

    explicit Server(const std::string &job) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(results);
        write_file(folder + "/EC.BIN", IMAGE);
        set_job(job);
    }
    void set_job(const std::string &job) const {
        write_file(folder + "/MORVI.JOB", std::vector<uint8_t>(job.begin(), job.end()));
    }
    sim::MachineConfig config(const std::string &keys = "y") const {
        sim::MachineConfig config = config_with({});
        config.smbios = sim::SmbiosStrings(true, "ACME", "X1", "PF12345A");
        config.keys_pressed = keys;
        config.network_folder = folder;
        config.note_path = note;
        config.syslog_path = syslog;
        // MORVI.EFI's: no file is reached while the keyboard is disabled.
        config.files_wait_for_keyboard = true;
        return config;
    }
};

struct BootResult {
    int status;
    std::vector<std::string> lines; // standard output's
    std::vector<sim::EcRequest> requests;
    std::vector<uint8_t> flash;
    uint64_t elapsed_us;
    std::vector<std::string> screen; // its rows, blanks at the end cut
};

BootResult boot(const sim::MachineConfig &config) {
    sim::Machine machine(config);
    const sim::SimRun run = sim::run_morvi_boot(machine, BOOT_JOB, true);
    std::vector<std::string> screen;
    for (int row = 1; row <= machine.screen().rows(); ++row) {
        std::string text = machine.screen().render_row(row);
        text.erase(text.find_last_not_of(' ') + 1);
        screen.push_back(text);
    }
    return BootResult{run.exit_status,      stdout_lines(run.stdout_text), machine.ec().requests(),
                      machine.ec().flash(), machine.clock().now_us(),      screen};
}

size_t erases(const BootResult &result) {
    return static_cast<size_t>(
        std::count_if(result.requests.begin(), result.requests.end(),
                      [](const sim::EcRequest &request) { return request.code == FLASH_ERASE; }));
}

const std::string FLASHING_JOB = job_with(UPLOAD + "backup = auto\r\nlog = MORVI.LOG\r\n");

TEST(NetworkRuns, StoresTheRecordAndTheBackupUnderTheUnitsOwnNames) {
    Server server(FLASHING_JOB + "syslog = 10.0.2.2\r\n");
    sim::MachineConfig config = server.config();
    const std::vector<uint8_t> old_flash = old_flash_pattern();
    config.flash_in = old_flash;
    const BootResult result = boot(config);

    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(holds_line(result.lines, "Input Filename: http://sim/EC.BIN"));
    EXPECT_EQ(result.lines.back(), FLASH_OK_LINE);
    EXPECT_EQ(folder_names(server.results),
              (std::vector<std::string>{STEM + ".BIN", STEM + ".LOG"}));
    // The backup is the flash as it was, the blocks the image writes.
    const std::vector<uint8_t> backup = read_file(server.results + "/" + STEM + ".BIN");
    EXPECT_EQ(backup, std::vector<uint8_t>(old_flash.begin(), old_flash.begin() + IMAGE_SIZE));
    const std::string record = file_text(server.results + "/" + STEM + ".LOG");
    EXPECT_NE(record.find("image: http://sim/EC.BIN " + std::to_string(IMAGE_SIZE) +
                          " bytes sha256 " + IMAGE_SHA + "\r\n"),
              std::string::npos)
        << record;
    EXPECT_NE(record.find("backup: " + std::string("http://sim/results/") + STEM + ".BIN "),
              std::string::npos)
        << record;
    EXPECT_TRUE(ends_with(record, "result: 0 " + std::string(FLASH_OK_LINE) + "\r\n")) << record;
    EXPECT_EQ(file_text(server.syslog),
              "<14>1 - 525400123456 morvi - flash - serial=\"PF12345A\" model=\"X1\" sha256=" +
                  IMAGE_SHA + " status=0 record=\"" + STEM + ".LOG\"\n");
}

// A job that sends results needs an upload folder and a firmware that can send them; a job
// that sends none needs neither. Nothing reaches the EC before either is known.
TEST(NetworkRuns, RefusesAJobWhoseResultsCannotBeSent) {
    const struct {
        const char *name;
        std::string job;
        bool http;
        int status;
        std::string line;
    } cases[] = {
        {"no upload", job_with("backup = auto\r\n"), true, 1,
         "ERROR!! Job http://sim/MORVI.JOB line 4 is not valid."},
        {"no http", FLASHING_JOB, false, 2,
         "ERROR!! This firmware has no HTTP: nothing can be uploaded."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Server server(c.job);
        sim::MachineConfig config = server.config("q");
        config.network_http = c.http;
        const BootResult result = boot(config);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(holds_line(result.lines, c.line)) << testing::PrintToString(result.lines);
        EXPECT_TRUE(result.requests.empty());
        EXPECT_TRUE(folder_names(server.results).empty());
    }
    Server plain(job_with(""));
    sim::MachineConfig config = plain.config();
    config.network_http = false;
    EXPECT_EQ(boot(config).status, 0) << "a job that sends nothing flashes on PXE alone";
}

// Each transfer that fails has its own line, and nothing is sent to the EC. A run refused once
// its job was read sends its record, as a stick's log keeps one; before the job, or when the
// upload folder refuses, nothing reaches the server.
TEST(NetworkRuns, EndsAFailedTransferWithItsLineAndNothingSent) {
    const struct {
        const char *name;
        std::string file;
        bool put;
        TransferFailure failure;
        uint16_t http_status;
        std::string line;
        bool recorded;
    } cases[] = {
        {"job missing", BOOT_JOB, false, TRANSFER_MISSING, 404,
         "ERROR!! File http://sim/MORVI.JOB does not exist.", false},
        {"job cut short", BOOT_JOB, false, TRANSFER_NOT_WHOLE, 200,
         "ERROR!! File http://sim/MORVI.JOB was not received whole.", false},
        {"no server", BOOT_JOB, false, TRANSFER_NO_ANSWER, 0, "ERROR!! Server sim does not answer.",
         false},
        {"image cut short", "http://sim/EC.BIN", false, TRANSFER_NOT_WHOLE, 200,
         "ERROR!! File http://sim/EC.BIN was not received whole.", true},
        {"image forbidden", "http://sim/EC.BIN", false, TRANSFER_ANSWERED, 403,
         "ERROR!! Server sim answered 403.", true},
        {"upload refused", LOG_NAME, true, TRANSFER_ANSWERED, 405,
         "ERROR!! Server sim answered 405.", false},
        {"upload unanswered", LOG_NAME, true, TRANSFER_NO_ANSWER, 0,
         "ERROR!! Server sim does not answer.", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Server server(FLASHING_JOB);
        sim::MachineConfig config = server.config("yq");
        config.transfer_faults = {{c.file, c.put, c.failure, c.http_status, -1, 0}};
        const BootResult result = boot(config);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(holds_line(result.lines, c.line)) << testing::PrintToString(result.lines);
        EXPECT_TRUE(result.requests.empty());
        if (c.recorded) {
            EXPECT_EQ(folder_names(server.results), (std::vector<std::string>{STEM + ".LOG"}));
            EXPECT_TRUE(ends_with(file_text(server.results + "/" + STEM + ".LOG"),
                                  "result: 2 " + c.line + "\r\n"));
        } else {
            EXPECT_TRUE(folder_names(server.results).empty());
        }
    }
    // A missing image, as the server says it with a 404.
    Server server(FLASHING_JOB);
    std::filesystem::remove(server.folder + "/EC.BIN");
    const BootResult result = boot(server.config("yq"));
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(holds_line(result.lines, "ERROR!! File http://sim/EC.BIN does not exist."));
    EXPECT_TRUE(result.requests.empty());
}

// The backup's PUT fails after the EC gave it: nothing is erased, and the head on the server
// tells why the unit was left as it was.
TEST(NetworkRuns, ABackupTheServerRefusesErasesNothing) {
    Server server(FLASHING_JOB);
    sim::MachineConfig config = server.config("yq");
    config.transfer_faults = {
        {"http://sim/results/" + STEM + ".BIN", true, TRANSFER_ANSWERED, 507, -1, 0}};
    const BootResult result = boot(config);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(holds_line(result.lines, "ERROR!! Server sim answered 507."));
    EXPECT_EQ(erases(result), 0u);
    EXPECT_EQ(folder_names(server.results), (std::vector<std::string>{STEM + ".LOG"}));
    const std::string record = file_text(server.results + "/" + STEM + ".LOG");
    EXPECT_TRUE(ends_with(record, "result: 2 ERROR!! Server sim answered 507.\r\n")) << record;
}

// A unit flashed with this image boots its disk next time: its note says so, nothing is sent.
TEST(NetworkRuns, AUnitFlashedWithThisImageHasNothingToDo) {
    Server server(FLASHING_JOB);
    ASSERT_EQ(boot(server.config()).status, 0);
    std::filesystem::remove_all(server.results);
    std::filesystem::create_directories(server.results);

    const BootResult again = boot(server.config(""));
    EXPECT_EQ(again.status, 2);
    EXPECT_TRUE(holds_line(again.lines, "This machine was flashed with this image at 2026-01-01 "
                                        "12:00:00; nothing to do."))
        << testing::PrintToString(again.lines);
    EXPECT_TRUE(again.requests.empty());
    EXPECT_TRUE(folder_names(server.results).empty());
    EXPECT_GE(again.elapsed_us, 5000000u) << "the line stays 5 s before the disk boots";

    // again = yes flashes it, once the one at the screen agrees.
    server.set_job(FLASHING_JOB + "again = yes\r\n");
    const BootResult asked = boot(server.config("\x1bq"));
    EXPECT_EQ(asked.status, 2);
    EXPECT_TRUE(holds_line(asked.screen,
                           "This machine was flashed with this image at 2026-01-01 12:00:00."))
        << testing::PrintToString(asked.screen);
    EXPECT_TRUE(asked.requests.empty());
    const BootResult forced = boot(server.config("y"));
    EXPECT_EQ(forced.status, 0);
    EXPECT_EQ(erases(forced), 2u);

    // Another image is flashed as any run is.
    Server other(FLASHING_JOB);
    std::filesystem::copy_file(server.note, other.note);
    std::vector<uint8_t> image = IMAGE;
    image[0] ^= 0xFF;
    write_file(other.folder + "/EC.BIN", image);
    other.set_job("image = EC.BIN\r\nsha256 = " + hex_sha256(image) + "\r\n" + UPLOAD +
                  "log = MORVI.LOG\r\n");
    EXPECT_EQ(boot(other.config("y")).status, 0);
}

// A note that was never marked done is a run that did not end: the next run asks, and a run that
// cannot write the note sends nothing to the EC.
TEST(NetworkRuns, TheNoteOfARunThatDidNotEndMakesTheNextOneAsk) {
    Server server(FLASHING_JOB + "confirm = no\r\n");
    sim::MachineConfig cut = server.config("");
    cut.faults = config_with({"power-cut:1"}).faults;
    EXPECT_EQ(boot(cut).status, sim::EXIT_POWER_CUT);

    // confirm = no would count down; the note makes it ask, and Esc cancels.
    const BootResult asked = boot(server.config("\x1bq"));
    EXPECT_EQ(asked.status, 2);
    EXPECT_TRUE(asked.requests.empty());
    EXPECT_TRUE(holds_line(asked.screen, "The run of 2026-01-01 12:00:00 did not end."))
        << testing::PrintToString(asked.screen);
    EXPECT_TRUE(holds_line(asked.screen, "Press Y to flash, Esc to cancel."));

    Server unwritable(FLASHING_JOB);
    sim::MachineConfig config = unwritable.config("yq");
    config.note_write_fails = true;
    const BootResult refused = boot(config);
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(holds_line(refused.lines, "ERROR!! This machine's note cannot be written."));
    EXPECT_EQ(erases(refused), 0u);
}

// After the flash the link may be down for a while: the record is sent again every 10 s, and
// given up after 2 minutes with the run's own status kept.
TEST(NetworkRuns, TheRecordIsSentAgainUntilTheServerTakesIt) {
    const std::string retrying = "ERROR!! Log " + LOG_NAME + " could not be sent; trying again.";
    // The head's PUT and the backup line's go through; the whole record's then fails twice.
    Server server(FLASHING_JOB);
    sim::MachineConfig config = server.config();
    config.transfer_faults = {{LOG_NAME, true, TRANSFER_NO_ANSWER, 0, 2, 2}};
    const BootResult late = boot(config);
    EXPECT_EQ(late.status, 0);
    EXPECT_EQ(std::count(late.lines.begin(), late.lines.end(), retrying), 2);
    EXPECT_EQ(late.lines.back(), FLASH_OK_LINE) << "the ending lines come once the record is in";
    const std::string record = file_text(server.results + "/" + STEM + ".LOG");
    EXPECT_TRUE(ends_with(record, "result: 0 " + std::string(FLASH_OK_LINE) + "\r\n")) << record;

    Server down(FLASHING_JOB);
    sim::MachineConfig never = down.config();
    never.transfer_faults = {{LOG_NAME, true, TRANSFER_NO_ANSWER, 0, -1, 2}};
    const BootResult lost = boot(never);
    EXPECT_EQ(lost.status, 0);
    EXPECT_EQ(std::count(lost.lines.begin(), lost.lines.end(), retrying), 12);
    const size_t end = lost.lines.size();
    ASSERT_GE(end, 2u);
    EXPECT_EQ(lost.lines[end - 2], FLASH_OK_LINE);
    EXPECT_EQ(lost.lines[end - 1], "ERROR!! Log " + LOG_NAME + " could not be sent.");
    EXPECT_GE(lost.elapsed_us, 120000000u);
    // What is on the server is the head with the backup's line: the unit's backup is named.
    const std::string head = file_text(down.results + "/" + STEM + ".LOG");
    EXPECT_NE(head.find("backup: http://sim/results/" + STEM + ".BIN "), std::string::npos);
    EXPECT_EQ(head.find("result:"), std::string::npos);
}

// /I shows the machine's note where the platform keeps one.
TEST(NetworkRuns, IdentifyShowsTheLastFlash) {
    Server server(FLASHING_JOB);
    sim::MachineConfig config = server.config();
    config.network_folder.clear();
    const auto identify = [&config] {
        sim::Machine machine(config);
        return stdout_lines(sim::run_morvi(machine, {"MORVI.EFI", "/I"}, true).stdout_text);
    };
    EXPECT_TRUE(holds_line(identify(), "Last flash: none."));
    ASSERT_EQ(boot(server.config()).status, 0);
    EXPECT_TRUE(holds_line(identify(), "Last flash: 2026-01-01 12:00:00, status 0, image sha256 " +
                                           IMAGE_SHA + "."));
}

} // namespace
