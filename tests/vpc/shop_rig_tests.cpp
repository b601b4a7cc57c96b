// MORVI.EXE on the rig for what DOS decides in a shop's runs: the names DOS resolves a log to,
// a backup named after a device, a folder of a backup's name, the free room DOS reports, a
// write-protected disk, and the summary cleared when standard output goes to a file.
#ifdef MORVI_EXE_FILE
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/vpc/morvi_exe_rig.h"

namespace {

using vpctest::ExeRun;

const char IMAGE[] = "EC.BIN";
const size_t IMAGE_SIZE = 2 * 65536;
const char FLASH_OK[] = "EC rom flash ok. Please remove all power source to reset EC.";

class ShopRig : public vpctest::MorviExeFolder {
  protected:
    void SetUp() override {
        MorviExeFolder::SetUp();
        image_ = pattern(IMAGE_SIZE, 9);
        write_host_file(IMAGE, image_);
    }

    static std::string sha256_of(const std::string &name) {
        std::string sum;
        if (FILE *pipe = ::popen(("/usr/bin/sha256sum " + name).c_str(), "r")) {
            char text[80] = {};
            sum = std::fgets(text, sizeof text, pipe) != nullptr ? std::string(text, 64) : "";
            ::pclose(pipe);
        }
        return sum;
    }

    static void write_job(const std::string &more_lines) {
        const std::string job = std::string("image = ") + IMAGE +
                                "\r\nsha256 = " + sha256_of(IMAGE) + "\r\n" + more_lines;
        write_host_file("ROW.JOB", std::vector<uint8_t>(job.begin(), job.end()));
    }

    static sim::MachineConfig machine(const std::string &serial = "PF12345A") {
        sim::MachineConfig config;
        config.flash_size = 4 * 65536;
        config.smbios = sim::SmbiosStrings{true, "ACME", "X1", serial};
        return config;
    }

    std::vector<uint8_t> image_;
};

// DOS resolves case, ".\", the drive letter and its current folder: each names the image.
TEST_F(ShopRig, ALogThatDosResolvesToTheImageIsRefused) {
    for (const char *log : {"/L:EC.BIN", "/L:ec.bin", "/L:.\\EC.BIN", "/L:C:ec.bin",
                            "/L:C:\\EC.BIN", "/L:SUB\\..\\EC.BIN"}) {
        SCOPED_TRACE(log);
        std::filesystem::create_directory("SUB");
        const ExeRun run = run_exe({IMAGE, log}, machine(), vpc::RigSettings{});
        EXPECT_EQ(run.status, 2) << run.rig->fault_message();
        EXPECT_EQ(last_line(run.out),
                  "ERROR!! Log " + std::string(log + 3) + " is one of the run's files.");
        bool exists = false;
        EXPECT_EQ(host_file(IMAGE, &exists), image_);
        EXPECT_EQ(writes_to_kbc_or_ec(run.rig->machine().bus()), 0u);
    }
}

struct StemCase {
    const char *name;
    std::string serial;
    std::string backup;
};

// A serial that is a DOS device name would make the backup a device: it gets SN in front. A
// folder of the first candidate's name counts as taken.
TEST_F(ShopRig, ABackupNamedAfterTheSerialIsAlwaysAFileOfItsOwn) {
    const StemCase cases[] = {
        {"DeviceName", "COM1", "SNCOM1.B00"},
        {"DeviceNameInLowerCase", "lpt2", "SNLPT2.B00"},
        {"FolderOfTheFirstName", "PF12345A", "PF12345A.B01"},
    };
    for (const StemCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directory("PF12345A.B00");
        write_job("backup = auto\r\n");
        const ExeRun run = run_exe({"/J:ROW.JOB"}, machine(c.serial), vpc::RigSettings{});
        EXPECT_EQ(run.status, 0) << run.rig->fault_message() << run.out;
        EXPECT_EQ(last_line(run.out), FLASH_OK);
        EXPECT_TRUE(std::filesystem::is_regular_file(c.backup)) << c.backup;
        std::filesystem::remove(c.backup);
    }
}

// The room DOS reports (AH=36h) against the backup's two blocks and 64 KiB for the record.
TEST_F(ShopRig, TheRoomDosReportsIsCheckedBeforeAnythingIsSent) {
    sim::MachineConfig config = machine();
    config.disk_free = 3 * 65536 - 512;
    const ExeRun run = run_exe({IMAGE, "/B:OLD.BIN", "/L:SHOP.LOG"}, config, vpc::RigSettings{});
    EXPECT_EQ(run.status, 2) << run.rig->fault_message();
    EXPECT_EQ(last_line(run.out), "ERROR!! Not enough room on the disk for OLD.BIN.");
    EXPECT_FALSE(std::filesystem::exists("OLD.BIN"));
    EXPECT_EQ(writes_to_kbc_or_ec(run.rig->machine().bus()), 0u);

    config.disk_free = 3 * 65536;
    const ExeRun fits = run_exe({IMAGE, "/B:OLD.BIN", "/L:SHOP.LOG"}, config, vpc::RigSettings{});
    EXPECT_EQ(fits.status, 0) << fits.rig->fault_message() << fits.out;
}

// A locked stick takes no byte: a log that is there already is found unwritable by the record's
// first write, before anything is sent, and is left as it was.
TEST_F(ShopRig, ALogOnAWriteProtectedDiskEndsTheRunBeforeAnythingIsSent) {
    const std::string earlier = "=== morvi 1.0.0 2026-01-01 11:00:00\r\nresult: 0 ok\r\n";
    write_host_file("SHOP.LOG", std::vector<uint8_t>(earlier.begin(), earlier.end()));
    vpc::RigSettings settings;
    settings.write_protect = true;
    const ExeRun run = run_exe({IMAGE, "/L:SHOP.LOG"}, machine(), settings);
    EXPECT_EQ(run.status, 2) << run.rig->fault_message();
    EXPECT_EQ(last_line(run.out), "ERROR!! Log SHOP.LOG cannot be written.");
    bool exists = false;
    EXPECT_EQ(host_file("SHOP.LOG", &exists), std::vector<uint8_t>(earlier.begin(), earlier.end()));
    EXPECT_EQ(writes_to_kbc_or_ec(run.rig->machine().bus()), 0u);
}

// Asked and answered Y with standard output in a file, the run leaves the screen the run that
// does not ask leaves: the summary is cleared before the rows are drawn.
TEST_F(ShopRig, TheSummaryIsClearedWithStandardOutputRedirected) {
    write_job("confirm = yes\r\n");
    sim::MachineConfig asked = machine();
    asked.keys_pressed = "y";
    const ExeRun by_asking = run_exe({"/J:ROW.JOB"}, asked, vpc::RigSettings{});
    ASSERT_EQ(by_asking.status, 0) << by_asking.rig->fault_message();
    write_job("confirm = no\r\n");
    const ExeRun without = run_exe({"/J:ROW.JOB"}, machine(), vpc::RigSettings{});
    ASSERT_EQ(without.status, 0) << without.rig->fault_message();
    EXPECT_EQ(by_asking.rig->machine().screen().render(), without.rig->machine().screen().render());
    EXPECT_EQ(by_asking.rig->machine().screen().render().find("Image  :"), std::string::npos);
}

} // namespace
#endif
