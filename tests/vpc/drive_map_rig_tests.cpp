// MORVI.EXE on a machine whose one floppy drive DOS serves as A: and B: (INT 21h AX=440Eh): a
// run whose files need both letters would meet DOS's disk-swap prompt with the keyboard
// disabled, so it is refused before any port is read or any file is created.
#include <gtest/gtest.h>

#ifdef MORVI_EXE_FILE

#include "tests/vpc/morvi_exe_rig.h"

namespace {

const char REFUSED[] = "ERROR!! Drives A: and B: are one drive; use one letter for all files.";
const char FLASH_OK[] = "EC rom flash ok. Please remove all power source to reset EC.";
const char READ_OK[] = "EC rom read ok. Please remove all power source to reset EC.";
const uint32_t BLOCK = 65536;

struct DriveCase {
    const char *name;
    const char *shared; // --shared-drives, or ""
    char default_drive; // INT 21h AH=19h
    // The image first unless /R; the file the run writes follows /B: or /R:.
    std::vector<std::string> arguments;
    const char *line; // the last line of the output
};

void PrintTo(const DriveCase &c, std::ostream *out) {
    *out << c.name;
}

const DriveCase DRIVE_CASES[] = {
    {"image_on_a_backup_on_b", "AB", 'C', {"A:EC.BIN", "/B:B:OLD.BIN"}, REFUSED},
    {"image_on_b_backup_on_a", "AB", 'C', {"b:EC.BIN", "/B:a:\\OLD.BIN"}, REFUSED},
    {"image_on_the_default_drive_a_backup_on_b", "AB", 'A', {"EC.BIN", "/B:B:OLD.BIN"}, REFUSED},
    // One file, one letter: the other letter is never used while the keyboard is disabled.
    {"read_on_b_with_the_default_drive_a", "AB", 'A', {"/R:B:FLASH.BIN", "/S:64K"}, READ_OK},
    {"the_same_letter_twice", "AB", 'C', {"A:EC.BIN", "/B:A:OLD.BIN"}, FLASH_OK},
    {"the_default_drive_by_its_letter", "AB", 'A', {"EC.BIN", "/B:A:OLD.BIN"}, FLASH_OK},
    {"two_floppy_drives", "", 'C', {"A:EC.BIN", "/B:B:OLD.BIN"}, FLASH_OK},
    // 440Eh fails (carry set) for a drive DOS does not have: no swap to ask for.
    {"drives_dos_does_not_know", "AB", 'C', {"Q:EC.BIN", "/B:R:OLD.BIN"}, FLASH_OK},
};

class DriveLetters : public vpctest::MorviExeFolder,
                     public ::testing::WithParamInterface<DriveCase> {};

TEST_P(DriveLetters, RefuseTwoLettersOfOneDriveBeforeAnythingIsTouched) {
    const DriveCase &c = GetParam();
    const bool refused = std::string(c.line) == REFUSED;
    const bool reads = c.arguments[0].rfind("/R:", 0) == 0;
    const std::vector<uint8_t> image = pattern(BLOCK, 1);
    if (!reads) {
        write_host_file(c.arguments[0], image);
    }
    const std::string written = c.arguments[reads ? 0 : 1].substr(3);
    sim::MachineConfig config;
    config.flash_size = 4 * BLOCK;
    config.flash_in = pattern(4 * BLOCK, 2);
    vpc::RigSettings settings;
    settings.shared_drives = c.shared;
    settings.default_drive = c.default_drive;
    settings.scramble_registers = true;
    const vpctest::ExeRun run = run_exe(c.arguments, config, settings);

    EXPECT_EQ(run.status, refused ? 2 : 0) << run.rig->fault_message() << run.out;
    EXPECT_EQ(last_line(run.out), c.line) << run.out;
    bool exists = false;
    const std::vector<uint8_t> bytes = host_file(written, &exists);
    if (refused) {
        EXPECT_EQ(writes_to_kbc_or_ec(run.rig->machine().bus()), 0u);
        EXPECT_FALSE(exists) << written << " was created";
        return;
    }
    const std::vector<uint8_t> &flash = run.rig->machine().ec().flash();
    EXPECT_TRUE(exists) << written;
    EXPECT_TRUE(bytes == pattern(BLOCK, 2)) << written << " is not the old block 0";
    if (!reads) {
        EXPECT_TRUE(std::vector<uint8_t>(flash.begin(), flash.begin() + BLOCK) == image)
            << "block 0 is not the image";
    }
}

INSTANTIATE_TEST_SUITE_P(Rig, DriveLetters, ::testing::ValuesIn(DRIVE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

#endif
