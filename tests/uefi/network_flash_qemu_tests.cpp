// MORVI.EFI network-booted by OVMF runs the job beside it on the server: by HTTP boot from the
// test's nginx, by PXE from QEMU's TFTP, its record and backup PUT into nginx's upload folder.
// Each suite is one machine: a whole flash and a second boot of the same unit, a flash over
// PXE, the record sent again once the link is back, and the failures that end a run before the
// EC is sent anything.
#include "network_rig.h"
#include "qemu_checks.h"
#include "request_stream.h"
#include "stick_boot.h"
#include "tests/support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace netboot;
using stickboot::COMMAND_PORT;
using stickboot::CONFIRM_PROMPT;
using stickboot::DATA_PORT;
using stickboot::FIXED_BYTE;
using stickboot::FLASH_OK;
using stickboot::IMAGE_BLOCKS;
using stickboot::IMAGE_NAME;
using stickboot::KEY_AFTER_MS;
using stickboot::PRESS_ANY_KEY;
using stickboot::QUIT;
using stickboot::WATCHED_AFTER_THE_END_MS;

const int NETWORK_BOOT_TIMEOUT_SECONDS = 150;
const std::string SERVER = std::string(WEB_ADDRESS) + ":" + std::to_string(WEB_PORT);
const std::string NOTHING_TO_DO_START = "This machine was flashed with this image at ";
const std::string NOTHING_TO_DO_END = "; nothing to do.";
const int WATCHED_AFTER_THE_RETURN_MS = 8000;

std::string image(void) {
    return image_of(FIXED_BYTE, IMAGE_BLOCKS);
}

// The job on the server: the stand-in EC's image, this machine, its results sent to the upload
// folder, and the lines in `more`.
std::string network_job(const std::string &more) {
    return "; a row of machines, over the network\r\nimage = " + std::string(IMAGE_NAME) +
           "\r\nsha256 = " + host_sha256(image()) + "\r\nmaker = " + stickboot::SMBIOS_MAKER +
           "\r\nmodel = " + stickboot::SMBIOS_MODEL + "\r\nbackup = auto\r\nlog = MORVI.LOG\r\n" +
           "upload = " + web_url(UPLOAD_PATH) + "\r\n" + more;
}

// The console's text without the terminal's control sequences (ESC [ ... letter).
std::string without_escapes(const std::string &serial) {
    std::string text;
    for (size_t i = 0; i < serial.size(); ++i) {
        if (serial[i] == '\x1b' && i + 1 < serial.size() && serial[i + 1] == '[') {
            for (i += 2; i < serial.size() && !std::isalpha(static_cast<unsigned char>(serial[i]));
                 ++i) {
            }
            continue;
        }
        text += serial[i];
    }
    return text;
}

std::vector<std::string> console_lines(const std::string &raw) {
    const std::string serial = without_escapes(raw);
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < serial.size()) {
        size_t end = serial.find('\n', from);
        std::string line = serial.substr(from, end == std::string::npos ? end : end - from);
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        // A line drawn over cleared rows follows the blanks that cleared them.
        line.erase(0, line.find_first_not_of(' ') == std::string::npos
                          ? line.size()
                          : line.find_first_not_of(' '));
        lines.push_back(line);
        if (end == std::string::npos) {
            break;
        }
        from = end + 1;
    }
    return lines;
}

size_t count_of(const std::string &text, const std::string &part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The one upload whose name ends so, or null.
const WebServer::File *upload_ending(const std::vector<WebServer::File> &uploads,
                                     const std::string &end) {
    for (const WebServer::File &file : uploads) {
        if (file.name.size() >= end.size() &&
            file.name.compare(file.name.size() - end.size(), end.size(), end) == 0) {
            return &file;
        }
    }
    return nullptr;
}

// SERIAL-MACADDRESS-YYYYMMDDHHMMSS of this unit, the time left to the run.
bool unit_stem(const std::string &name, std::string *stem) {
    const std::string start = std::string(stickboot::SMBIOS_SERIAL) + "-" + GUEST_MAC_DIGITS + "-";
    const size_t digits = 14;
    if (name.rfind(start, 0) != 0 || name.size() != start.size() + digits + 4) {
        return false;
    }
    *stem = name.substr(0, start.size() + digits);
    return std::all_of(stem->begin() + static_cast<long>(start.size()), stem->end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// The record a whole flash over the network keeps, the date and the time cut.
std::vector<std::string> flashed_record(const std::string &job_url, const std::string &image_url,
                                        const std::string &backup_url) {
    const std::string sha = host_sha256(image());
    const std::string size = std::to_string(BLOCK_SIZE * IMAGE_BLOCKS);
    return {"=== morvi " MORVI_VERSION " <date and time>",
            "command: /J:" + job_url,
            std::string("machine: ") + stickboot::SMBIOS_MAKER + " " + stickboot::SMBIOS_MODEL +
                " serial " + stickboot::SMBIOS_SERIAL,
            "image: " + image_url + " " + size + " bytes sha256 " + sha,
            "backup: " + backup_url + " " + size + " bytes sha256 " + sha,
            stickboot::EC_LINE,
            "blocks: 0 written, 1 written",
            "time: <seconds>",
            std::string("result: 0 ") + FLASH_OK};
}

struct NetworkBoot {
    std::unique_ptr<WebServer> web;
    std::unique_ptr<NetworkMachine> machine;
    bool ran = false;
    std::string problem;
};

// A machine of its own for the suite, with nginx serving the job and the image.
NetworkBoot network_boot(const std::string &name, BootForm form, const std::string &job,
                         bool image_on_the_web = true) {
    NetworkBoot boot;
    const std::string folder = testsupport::fresh_process_folder(UEFI_TEST_TMP, name);
    boot.web = std::make_unique<WebServer>(folder + "/web");
    boot.machine = std::make_unique<NetworkMachine>(folder, form);
    if (form == BootForm::HTTP) {
        boot.web->serve(PROGRAM_NAME, file_bytes(MORVI_EFI_FILE));
        boot.web->serve(stickboot::JOB_NAME, job);
        if (image_on_the_web) {
            boot.web->serve(IMAGE_NAME, image());
        }
    } else {
        boot.machine->add_tftp_file(PROGRAM_NAME, file_bytes(MORVI_EFI_FILE));
        boot.machine->add_tftp_file(stickboot::JOB_NAME, job);
        if (image_on_the_web) {
            boot.machine->add_tftp_file(IMAGE_NAME, image());
        }
    }
    return boot;
}

bool start_and_run(NetworkBoot &boot) {
    if (!boot.web->start(&boot.problem)) {
        return false;
    }
    boot.machine->reach(*boot.web);
    return boot.machine->run(NETWORK_BOOT_TIMEOUT_SECONDS, &boot.problem);
}

// The EC got what a stick's run of the same job sends; the unit's record and backup are in the
// upload folder under its own names, whole, the record naming the job and the image as read.
void expect_flashed_and_stored(const NetworkBoot &boot, const std::string &job_url,
                               const std::string &image_url) {
    ASSERT_TRUE(boot.ran) << boot.problem;
    const QemuSession &session = boot.machine->session();
    EXPECT_EQ(stream_difference(session.port_bytes(COMMAND_PORT),
                                backed_up_flash(IMAGE_BLOCKS, FIXED_BYTE)),
              "");
    const std::vector<WebServer::File> uploads = boot.web->uploads();
    ASSERT_EQ(uploads.size(), 2u);
    const WebServer::File *record = upload_ending(uploads, ".LOG");
    const WebServer::File *backup = upload_ending(uploads, ".BIN");
    ASSERT_TRUE(record != nullptr && backup != nullptr);
    std::string stem;
    ASSERT_TRUE(unit_stem(record->name, &stem)) << record->name;
    EXPECT_EQ(backup->name, stem + ".BIN");
    EXPECT_EQ(stream_difference(backup->bytes, image()), "");
    EXPECT_EQ(
        stickboot::record_lines(record->bytes),
        flashed_record(job_url, image_url, web_url(std::string(UPLOAD_PATH) + stem + ".BIN")));
}

// ---- A whole flash by HTTP boot, then the same unit booted again --------------------------

class NetworkHttpFlash : public ::testing::Test {
  protected:
    static NetworkBoot boot;
    static void SetUpTestSuite() {
        boot = network_boot("net_http_flash", BootForm::HTTP,
                            network_job(std::string("syslog = ") + SLIRP_ADDRESS + "\r\n"));
        QemuSession &session = boot.machine->session();
        session.allow_reboot();
        session.monitor_command_after(CONFIRM_PROMPT, KEY_AFTER_MS, "sendkey y");
        session.monitor_command_after(FLASH_OK, WATCHED_AFTER_THE_END_MS, "system_reset");
        session.monitor_command_after(NOTHING_TO_DO_END, WATCHED_AFTER_THE_RETURN_MS, QUIT);
        boot.ran = start_and_run(boot);
    }
};
NetworkBoot NetworkHttpFlash::boot;

TEST_F(NetworkHttpFlash, FlashesAsAStickDoesAndStoresTheRecordAndTheBackup) {
    expect_flashed_and_stored(boot, web_url("/MORVI.JOB"), web_url("/EC.BIN"));
    // Each first PUT of a name asked for a new file; the whole record replaced its head.
    const std::vector<std::string> log = boot.web->access_log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string &line) { return line.rfind("PUT ", 0) == 0; }),
              4)
        << testing::PrintToString(log);
}

TEST_F(NetworkHttpFlash, SendsOneSyslogLineForTheUnit) {
    ASSERT_TRUE(boot.ran) << boot.problem;
    const std::vector<std::string> lines = boot.machine->syslog_datagrams();
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<WebServer::File> uploads = boot.web->uploads();
    const WebServer::File *record = upload_ending(uploads, ".LOG");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(lines[0], std::string("<14>1 - ") + GUEST_MAC_DIGITS + " morvi - flash - serial=\"" +
                            stickboot::SMBIOS_SERIAL + "\" model=\"" + stickboot::SMBIOS_MODEL +
                            "\" sha256=" + host_sha256(image()) + " status=0 record=\"" +
                            record->name + "\"");
}

// Booted again after the flash, the unit's note says it holds this image: its line, 5 s, and
// back to the firmware, with nothing sent to the EC or the server.
TEST_F(NetworkHttpFlash, TheSameUnitBootedAgainHasNothingToDo) {
    ASSERT_TRUE(boot.ran) << boot.problem;
    const std::string &serial = boot.machine->session().serial_output();
    const size_t flashed = serial.find(FLASH_OK);
    ASSERT_NE(flashed, std::string::npos) << serial;
    const std::string second = serial.substr(flashed);
    const size_t at = second.find(NOTHING_TO_DO_START);
    ASSERT_NE(at, std::string::npos) << second;
    EXPECT_NE(second.find(NOTHING_TO_DO_END, at), std::string::npos);
    EXPECT_EQ(count_of(boot.machine->session().port_bytes(COMMAND_PORT), enter_and_read_id()), 2u)
        << "the first boot's two sessions, and none since";
    EXPECT_EQ(boot.web->uploads().size(), 2u);
    EXPECT_NE(second.find(next_boot_entry(BootForm::HTTP), at), std::string::npos) << second;
}

// ---- The same job by PXE: the job and the image by TFTP, the results still by HTTP ---------

class NetworkPxeFlash : public ::testing::Test {
  protected:
    static NetworkBoot boot;
    static void SetUpTestSuite() {
        boot = network_boot("net_pxe_flash", BootForm::PXE, network_job(""));
        QemuSession &session = boot.machine->session();
        session.monitor_command_after(CONFIRM_PROMPT, KEY_AFTER_MS, "sendkey y");
        session.monitor_command_after(FLASH_OK, WATCHED_AFTER_THE_END_MS, QUIT);
        boot.ran = start_and_run(boot);
    }
};
NetworkBoot NetworkPxeFlash::boot;

TEST_F(NetworkPxeFlash, FlashesAsAStickDoesAndStoresTheRecordAndTheBackupByHttp) {
    const std::string tftp = std::string("tftp://") + SLIRP_ADDRESS + "/";
    expect_flashed_and_stored(boot, tftp + "MORVI.JOB", tftp + "EC.BIN");
    EXPECT_FALSE(
        stickboot::boot_manager_went_on_after(boot.machine->session().serial_output(), FLASH_OK));
}

// ---- The link down after the flash's session began, up again once the record waits ---------

class NetworkLinkDown : public ::testing::Test {
  protected:
    static NetworkBoot boot;
    static void SetUpTestSuite() {
        boot = network_boot("net_link_down", BootForm::HTTP, network_job("timeout = 2\r\n"));
        QemuSession &session = boot.machine->session();
        session.monitor_command_after(CONFIRM_PROMPT, KEY_AFTER_MS, "sendkey y");
        // The flash's session: the backup's came first, so its first erase is the flash's.
        session.monitor_command_on(COMMAND_PORT, erase_request(0),
                                   std::string("set_link ") + NETDEV_ID + " off");
        boot.machine->link_up_after("could not be sent; trying again.", 1000);
        session.monitor_command_after(FLASH_OK, WATCHED_AFTER_THE_END_MS, QUIT);
        boot.ran = start_and_run(boot);
    }
};
NetworkBoot NetworkLinkDown::boot;

TEST_F(NetworkLinkDown, TheRecordArrivesOnceTheLinkIsBack) {
    ASSERT_TRUE(boot.ran) << boot.problem;
    const std::string &serial = boot.machine->session().serial_output();
    const std::vector<WebServer::File> uploads = boot.web->uploads();
    const WebServer::File *record = upload_ending(uploads, ".LOG");
    ASSERT_NE(record, nullptr);
    std::string stem;
    ASSERT_TRUE(unit_stem(record->name, &stem)) << record->name;
    // The line is wider than the screen: its end is enough to find it.
    const std::string retrying = stem + ".LOG could not be sent; trying again.";
    const size_t at = serial.find(retrying);
    ASSERT_NE(at, std::string::npos) << serial;
    EXPECT_GT(serial.find(FLASH_OK, at), at) << "the ending lines come once the record is in";
    const std::vector<std::string> lines = stickboot::record_lines(record->bytes);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), std::string("result: 0 ") + FLASH_OK);
}

// ---- What ends a run before the EC is sent anything ----------------------------------------

struct Refusal {
    const char *suite;
    std::string line;
};

// A refusal stays until a key; nothing reaches the EC.
void expect_refused(const NetworkBoot &boot, const std::string &line) {
    ASSERT_TRUE(boot.ran) << boot.problem;
    const QemuSession &session = boot.machine->session();
    const std::vector<std::string> lines = console_lines(session.serial_output());
    const auto found = std::find(lines.begin(), lines.end(), line);
    ASSERT_NE(found, lines.end()) << session.serial_output();
    ASSERT_NE(found + 1, lines.end());
    EXPECT_EQ(*(found + 1), PRESS_ANY_KEY);
    EXPECT_EQ(session.port_bytes(COMMAND_PORT), "");
    EXPECT_EQ(session.port_bytes(DATA_PORT), "");
}

// Y where the run asks first (a refusal at the first session), then the machine ends at the key.
void run_to_the_refusal(NetworkBoot &boot, bool asks) {
    QemuSession &session = boot.machine->session();
    if (asks) {
        session.monitor_command_after(CONFIRM_PROMPT, KEY_AFTER_MS, "sendkey y");
    }
    session.monitor_command_after(PRESS_ANY_KEY, KEY_AFTER_MS, QUIT);
    boot.ran = start_and_run(boot);
}

class NetworkUploadRefused : public ::testing::Test {
  protected:
    static NetworkBoot boot;
    static void SetUpTestSuite() {
        boot = network_boot("net_upload_refused", BootForm::HTTP, network_job("timeout = 2\r\n"));
        boot.web->refuse_uploads(true);
        run_to_the_refusal(boot, true);
    }
};
NetworkBoot NetworkUploadRefused::boot;

// The head's PUT is answered 403: nothing is sent to the EC, nothing stored.
TEST_F(NetworkUploadRefused, EndsWithTheServersAnswerAndNothingSent) {
    expect_refused(boot, "ERROR!! Server " + SERVER + " answered " +
                             std::to_string(REFUSED_STATUS) + ".");
    EXPECT_TRUE(boot.web->uploads().empty());
}

// The image's server says it has no such file: its line; the run's record says why it ended.
void expect_missing_image(const NetworkBoot &boot, const std::string &image_url) {
    const std::string line = "ERROR!! File " + image_url + " does not exist.";
    expect_refused(boot, line);
    const std::vector<WebServer::File> uploads = boot.web->uploads();
    const WebServer::File *record = upload_ending(uploads, ".LOG");
    ASSERT_NE(record, nullptr);
    const std::vector<std::string> lines = stickboot::record_lines(record->bytes);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "result: 2 " + line);
    EXPECT_EQ(upload_ending(uploads, ".BIN"), nullptr);
}

class NetworkImageMissing : public ::testing::Test {
  protected:
    static NetworkBoot boot;
    static void SetUpTestSuite() {
        boot = network_boot("net_image_missing", BootForm::HTTP, network_job("timeout = 2\r\n"),
                            false);
        run_to_the_refusal(boot, false);
    }
};
NetworkBoot NetworkImageMissing::boot;

// nginx's 404.
TEST_F(NetworkImageMissing, EndsWithTheFilesLineAndNothingSent) {
    expect_missing_image(boot, web_url("/EC.BIN"));
}

class NetworkPxeImageMissing : public ::testing::Test {
  protected:
    static NetworkBoot boot;
    static void SetUpTestSuite() {
        boot = network_boot("net_pxe_image_missing", BootForm::PXE, network_job("timeout = 2\r\n"),
                            false);
        run_to_the_refusal(boot, false);
    }
};
NetworkBoot NetworkPxeImageMissing::boot;

// TFTP's "file not found".
TEST_F(NetworkPxeImageMissing, EndsWithTheFilesLineAndNothingSent) {
    expect_missing_image(boot, std::string("tftp://") + SLIRP_ADDRESS + "/EC.BIN");
}

class NetworkImageCutShort : public ::testing::Test {
  protected:
    static NetworkBoot boot;
    static std::unique_ptr<CutShortServer> cut;
    static void SetUpTestSuite() {
        boot = network_boot("net_image_cut", BootForm::HTTP, network_job("timeout = 2\r\n"), false);
        const std::string whole = image();
        cut = std::make_unique<CutShortServer>(whole.substr(0, whole.size() / 3), whole.size());
        if (!cut->start(&boot.problem)) {
            return;
        }
        boot.web->relay(std::string("/") + IMAGE_NAME, cut->port());
        run_to_the_refusal(boot, false);
    }
    static void TearDownTestSuite() { cut.reset(); }
};
NetworkBoot NetworkImageCutShort::boot;
std::unique_ptr<CutShortServer> NetworkImageCutShort::cut;

TEST_F(NetworkImageCutShort, EndsWithTheNotWholeLineAndNothingSent) {
    expect_refused(boot, "ERROR!! File " + web_url("/EC.BIN") + " was not received whole.");
    EXPECT_FALSE(cut->requests().empty()) << "the image was asked of the server that cuts it";
}

} // namespace
