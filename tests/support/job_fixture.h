// A job and its image in a subfolder of a run's folder ("sub"), for the runs of morvi-sim that a
// job drives, and what such runs are checked for.
#ifndef MORVI_TESTS_SUPPORT_JOB_FIXTURE_H
#define MORVI_TESTS_SUPPORT_JOB_FIXTURE_H

#include "job/sha256.h"
#include "tests/support/expectations.h"
#include "tests/support/sim_runner.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

inline const char JOB_SWITCH[] = "/J:sub/EC.JOB";
inline const char FLASH_OK_LINE[] = "EC rom flash ok. Please remove all power source to reset EC.";
inline const size_t IMAGE_SIZE = 2 * BLOCK;
inline const uint16_t EC_PORTS[] = {0x62, 0x66, 0x68, 0x6C, 0x299, 0x29A};

inline std::string hex_sha256(const std::vector<uint8_t> &bytes) {
    Sha256 hash;
    sha256_init(&hash);
    sha256_update(&hash, bytes.data(), bytes.size());
    Sha256Digest digest = {};
    sha256_final(&hash, &digest);
    char hex[SHA256_HEX_DIGITS + 1];
    sha256_to_hex(&digest, hex);
    return hex;
}

inline const std::vector<uint8_t> IMAGE = pattern_image(IMAGE_SIZE);
inline const std::string IMAGE_SHA = hex_sha256(IMAGE);

inline std::string job_with(const std::string &more_lines) {
    return "; one row of machines\r\nimage = EC.BIN\r\nsha256 = " + IMAGE_SHA + "\r\n" + more_lines;
}

// The image and the job in a subfolder of the run's folder, where the tool runs.
inline SimRun job_run(const std::string &name, const std::string &job_text,
                      std::vector<std::string> options = {}) {
    SimRun run = flash_run({}, std::move(options), name);
    run.write_image = false;
    run.redirect_stdout = true;
    run.tool_args = {JOB_SWITCH};
    const std::string sub = run_folder(run) + "/sub";
    std::filesystem::create_directories(sub);
    write_file(sub + "/EC.BIN", IMAGE);
    write_file(sub + "/EC.JOB", std::vector<uint8_t>(job_text.begin(), job_text.end()));
    return run;
}

inline std::string last_line(const std::string &text) {
    std::string body = text;
    while (ends_with(body, "\r\n")) {
        body.resize(body.size() - 2);
    }
    const size_t at = body.rfind("\r\n");
    return at == std::string::npos ? body : body.substr(at + 2);
}

inline bool writes_to_kbc_or_ec(const std::vector<TraceLine> &trace) {
    for (const TraceLine &line : trace) {
        if (line.direction != 'W') {
            continue;
        }
        if (line.port == KBC_PORT) {
            return true;
        }
        for (uint16_t port : EC_PORTS) {
            if (line.port == port) {
                return true;
            }
        }
    }
    return false;
}

} // namespace testsupport

#endif
