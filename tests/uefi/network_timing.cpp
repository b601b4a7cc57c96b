// morvi_network_timing: how long a network-booted MORVI.EFI takes with a 16 MiB image, by HTTP
// boot and by PXE, on the suite's network rig: QEMU's start to the program's first line, and from
// there to the prompt and to the result. One line per boot form into the file given, as the
// bench's section 8 reads it (bench/network_times.h); bench/run.sh runs it.
#include "network_rig.h"
#include "qemu_checks.h"
#include "stick_boot.h"
#include "tests/support/tool_texts.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

using namespace netboot;

// 16 MiB: the largest flash a job's image may fill.
const int TIMED_BLOCKS = 256;
// Each boot form gets this half hour to itself, so two forms that both run out of time take an
// hour.
const int TIMING_BOOT_TIMEOUT_SECONDS = 1800;
const int WATCHED_AFTER_THE_RESULT_MS = 1000;

// While ran is false, problem holds the reason and the times mean nothing. boot_s counts from
// QEMU's start; prompt_s and result_s both count from the program's first line, so result_s
// includes the wait for the key.
struct Timed {
    bool ran = false;
    std::string problem;
    double boot_s = 0;
    double prompt_s = 0;
    double result_s = 0;
};

Timed time_boot(const std::string &folder, BootForm form) {
    const std::string image = image_of(stickboot::FIXED_BYTE, TIMED_BLOCKS);
    const std::string job =
        "image = " + std::string(stickboot::IMAGE_NAME) + "\r\nsha256 = " + host_sha256(image) +
        "\r\nbackup = auto\r\nlog = MORVI.LOG\r\nupload = " + web_url(UPLOAD_PATH) + "\r\n";
    // The folder is emptied before the web server and the machine are given their paths in it.
    std::filesystem::remove_all(folder);
    WebServer web(folder + "/web");
    NetworkMachine machine(folder, form);
    const std::string program = file_bytes(MORVI_EFI_FILE);
    if (form == BootForm::HTTP) {
        web.serve(PROGRAM_NAME, program);
        web.serve(stickboot::JOB_NAME, job);
        web.serve(stickboot::IMAGE_NAME, image);
    } else {
        machine.add_tftp_file(PROGRAM_NAME, program);
        machine.add_tftp_file(stickboot::JOB_NAME, job);
        machine.add_tftp_file(stickboot::IMAGE_NAME, image);
    }
    Timed timed;
    // The web server starts for PXE as well, because the job's upload goes to it in both forms.
    if (!web.start(&timed.problem)) {
        return timed;
    }
    machine.reach(web);
    QemuSession &session = machine.session();
    // The session sends these in order: it looks for the result once the key has gone, and then
    // quits QEMU.
    session.monitor_command_after(stickboot::CONFIRM_PROMPT, stickboot::KEY_AFTER_MS, "sendkey y");
    session.monitor_command_after(stickboot::FLASH_OK, WATCHED_AFTER_THE_RESULT_MS,
                                  stickboot::QUIT);
    if (!machine.run(TIMING_BOOT_TIMEOUT_SECONDS, &timed.problem)) {
        return timed;
    }
    const double started = machine.seconds_until(testsupport::BANNER_ROWS[0]);
    const double prompt = machine.seconds_until(stickboot::CONFIRM_PROMPT);
    const double result = machine.seconds_until(stickboot::FLASH_OK);
    if (started < 0 || prompt < 0 || result < 0) {
        timed.problem = "the console never showed the program's start, its prompt or its result";
        return timed;
    }
    timed.ran = true;
    timed.boot_s = started;
    // With the first line at 40 s, the prompt at 42 s and the result at 70 s, this gives 40, 2 and
    // 30.
    timed.prompt_s = prompt - started;
    timed.result_s = result - started;
    return timed;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: morvi_network_timing WORK-FOLDER OUT-FILE\n";
        return 64;
    }
    const std::string work = argv[1];
    std::ofstream out(argv[2]);
    const struct {
        BootForm form;
        const char *name;
        const char *folder;
    } forms[] = {{BootForm::HTTP, "HTTP boot", "http"}, {BootForm::PXE, "PXE (TFTP)", "pxe"}};
    int status = 0;
    for (const auto &form : forms) {
        const Timed timed = time_boot(work + "/" + form.folder, form.form);
        if (!timed.ran) {
            std::cerr << "morvi_network_timing: " << form.name << ": " << timed.problem << "\n";
            // A failed form leaves no line in the file, and the other form is still timed.
            status = 1;
            continue;
        }
        // The last two fields are the key's delay in seconds and the image's size, 256 * 65536 =
        // 16777216 bytes.
        out << form.name << "|" << timed.boot_s << "|" << timed.prompt_s << "|" << timed.result_s
            << "|" << stickboot::KEY_AFTER_MS / 1000.0 << "|"
            << static_cast<unsigned long>(TIMED_BLOCKS) * BLOCK_SIZE << "\n";
    }
    // A file that could not be opened or written gives 1 even when both boots succeeded.
    return out ? status : 1;
}
