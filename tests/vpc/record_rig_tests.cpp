// The record that MORVI.EXE itself appends to its log (/L): a flash, a failed flash that was
// put back from its backup, a verify that differs and a read, each record exact, its SHA-256
// the host's, its lines ended by CR LF.
#include <gtest/gtest.h>

#ifdef MORVI_EXE_FILE

#include <cstdio>
#include <filesystem>

#include "tests/vpc/morvi_exe_rig.h"

namespace {

const uint32_t BLOCK = 65536;
const uint32_t FLASH_SIZE = 4 * BLOCK;
const char POWER[] = "Please remove all power source to reset EC.";

// The host's own tool is the oracle.
std::string host_sha256(const std::string &name) {
    std::string out;
    // The name is relative to the test's folder, which the fixture has made the current directory,
    // and must hold no single quote.
    if (FILE *pipe = ::popen(("/usr/bin/sha256sum '" + name + "'").c_str(), "r")) {
        char text[128] = {};
        if (std::fgets(text, sizeof text, pipe) != nullptr) {
            out = text;
        }
        ::pclose(pipe);
    }
    // A digest is 64 hex digits. Anything shorter gives a text that matches no record, so the
    // failure shows its cause.
    return out.size() >= 64 ? out.substr(0, 64) : "sha256sum failed";
}

// Measures the file as it is on the host, so it has to be called after the run. For the two-block
// image it gives "image: EC.BIN 131072 bytes sha256 ...". A missing file makes file_size throw,
// which fails the test.
std::string file_line(const std::string &label, const std::string &name) {
    return label + ": " + name + " " + std::to_string(std::filesystem::file_size(name)) +
           " bytes sha256 " + host_sha256(name) + "\r\n";
}

struct RecordCase {
    const char *name;
    std::vector<std::string> arguments;
    std::vector<sim::Fault> faults;
    int status;
    // Lines without their CR LF; "@IMAGE", "@BACKUP" and "@READ" stand for those files' lines.
    // The time line is the BIOS tick count's, which runs while the tool waits on the EC.
    std::vector<std::string> record;
};

const RecordCase RECORD_CASES[] = {
    {"Flash",
     {"EC.BIN", "/L:SHOP.LOG"},
     {{sim::FaultKind::Corrupt, 1, 9, 1}},
     0,
     {"command: EC.BIN /L:SHOP.LOG", "@IMAGE", "blocks: 0 written, 1 written after 2 attempts",
      "time: 2 s", std::string("result: 0 EC rom flash ok. ") + POWER}},
    {"FailedFlashRestored",
     {"EC.BIN", "/B:OLD.BIN", "/L:SHOP.LOG"},
     {{sim::FaultKind::Corrupt, 1, 9, 10}},
     5,
     {"command: EC.BIN /B:OLD.BIN /L:SHOP.LOG", "@IMAGE", "@BACKUP",
      "blocks: 0 restored, 1 restored", "time: 7 s", "result: 5 EC rom restored from OLD.BIN."}},
    {"VerifyThatDiffers",
     {"EC.BIN", "/V", "/L:SHOP.LOG"},
     {},
     4,
     {"command: EC.BIN /V /L:SHOP.LOG", "@IMAGE", "blocks: 0 differs, 1 differs", "time: 1 s",
      "result: 4 ERROR!! Block 0 differs from the image."}},
    {"Read",
     {"/R:COPY.BIN", "/S:192K", "/L:SHOP.LOG"},
     {},
     0,
     {"command: /R:COPY.BIN /S:192K /L:SHOP.LOG", "@READ", "blocks: 0 read, 1 read, 2 read",
      "time: 2 s", std::string("result: 0 EC rom read ok. ") + POWER}},
};

class Record : public vpctest::MorviExeFolder {};

TEST_F(Record, MorviExeAppendsTheRecordOfEachForm) {
    for (const RecordCase &c : RECORD_CASES) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("SHOP.LOG");
        std::filesystem::remove("OLD.BIN");
        std::filesystem::remove("COPY.BIN");
        write_host_file("EC.BIN", pattern(2 * BLOCK, 1));
        sim::MachineConfig config;
        config.flash_size = FLASH_SIZE;
        config.flash_in = pattern(FLASH_SIZE, 2);
        config.faults = c.faults;
        config.date_time = sim::ClockDate{2027, 2, 28, 23, 59, 7};
        const vpctest::ExeRun run = run_exe(c.arguments, config, vpc::RigSettings{});
        ASSERT_EQ(run.status, c.status) << run.rig->fault_message() << run.out;

        std::string expected = "=== morvi 1.1.0 2027-02-28 23:59:07\r\n";
        expected += c.record[0] + "\r\nmachine: unknown (no SMBIOS)\r\n";
        bool ec_line = false;
        for (size_t i = 1; i < c.record.size(); ++i) {
            const std::string &line = c.record[i];
            // The head's file lines first, then the tail from the ec line on.
            if (line[0] != '@' && !ec_line) {
                expected += "ec: port 0x62/0x66, flash ID 0xEF (Winbond)\r\n";
                ec_line = true;
            }
            expected += line == "@IMAGE"    ? file_line("image", "EC.BIN")
                        : line == "@BACKUP" ? file_line("backup", "OLD.BIN")
                        : line == "@READ"   ? file_line("read", "COPY.BIN")
                                            : line + "\r\n";
        }
        bool exists = false;
        const std::vector<uint8_t> log = host_file("SHOP.LOG", &exists);
        ASSERT_TRUE(exists);
        EXPECT_EQ(std::string(log.begin(), log.end()), expected);
    }
}

// The second run opens the log that is there, read/write, and goes to its end.
TEST_F(Record, ASecondRunAppendsAndTheFirstRecordStaysWhole) {
    const std::string first = "=== morvi 1.0.0 2026-01-01 11:00:00\r\nresult: 0 ok\r\n";
    write_host_file("EC.BIN", pattern(BLOCK, 1));
    write_host_file("SHOP.LOG", std::vector<uint8_t>(first.begin(), first.end()));
    sim::MachineConfig config;
    config.flash_size = FLASH_SIZE;
    ASSERT_EQ(run_exe({"EC.BIN", "/L:SHOP.LOG"}, config, vpc::RigSettings{}).status, 0);
    bool exists = false;
    const std::vector<uint8_t> log = host_file("SHOP.LOG", &exists);
    const std::string text(log.begin(), log.end());
    EXPECT_EQ(text.substr(0, first.size() + 37), first + "=== morvi 1.1.0 2026-01-01 12:00:00\r\n");
    const std::string last = std::string("result: 0 EC rom flash ok. ") + POWER + "\r\n";
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

// A file that is not a record of the tool is no log: left as it was, nothing sent.
TEST_F(Record, AFileThatIsNotARecordIsLeftAsItWas) {
    const std::vector<uint8_t> notes = {'o', 'l', 'd', '\r', '\n'};
    write_host_file("EC.BIN", pattern(BLOCK, 1));
    write_host_file("SHOP.LOG", notes);
    sim::MachineConfig config;
    config.flash_size = FLASH_SIZE;
    const vpctest::ExeRun run = run_exe({"EC.BIN", "/L:SHOP.LOG"}, config, vpc::RigSettings{});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(last_line(run.out), "ERROR!! Log SHOP.LOG is not a record of this tool.");
    bool exists = false;
    EXPECT_EQ(host_file("SHOP.LOG", &exists), notes);
    EXPECT_EQ(writes_to_kbc_or_ec(run.rig->machine().bus()), 0u);
}

} // namespace

#endif
