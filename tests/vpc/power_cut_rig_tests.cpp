// The power goes the moment the EC takes the first byte of the first erase request of a /B
// flash, or (the power-cut fault) its erase request of a later block: the backup on the host
// must then be whole, closed and equal to the blocks it backs up, and the record's head on the
// disk. What DOS still buffered is lost, as on a real disk.
#include <gtest/gtest.h>

#ifdef MORVI_EXE_FILE

#include "tests/vpc/morvi_exe_rig.h"

namespace {

const uint32_t BLOCK = 65536;
const uint32_t FLASH_SIZE = 8 * BLOCK;

class PowerCut : public vpctest::MorviExeFolder {};

TEST_F(PowerCut, AtTheFirstEraseLeavesTheBackupWholeAndClosed) {
    const uint32_t image_blocks = 3;
    write_host_file("EC.BIN", pattern(image_blocks * BLOCK, 1));
    sim::MachineConfig config;
    config.flash_size = FLASH_SIZE;
    config.flash_in = pattern(FLASH_SIZE, 2);
    vpc::RigSettings settings;
    settings.power_cut_at_first_erase = true;
    const vpctest::ExeRun run = run_exe({"EC.BIN", "/B:OLD.BIN"}, config, settings);

    ASSERT_EQ(run.status, vpc::EXIT_POWER_CUT) << run.rig->fault_message() << run.out;
    const sim::EcModel &ec = run.rig->machine().ec();
    ASSERT_FALSE(ec.requests().empty());
    EXPECT_EQ(ec.requests().back().code, sim::FLASH_ERASE);
    EXPECT_EQ(ec.requests().back().parameter_count, 0) << "the cut came after the erase began";
    EXPECT_EQ(ec.request_count(sim::FLASH_ERASE), 1);
    EXPECT_TRUE(ec.flash() == config.flash_in) << "something was erased or written";

    bool exists = false;
    const std::vector<uint8_t> backup = host_file("OLD.BIN", &exists);
    ASSERT_TRUE(exists);
    EXPECT_EQ(backup.size(), image_blocks * BLOCK);
    EXPECT_TRUE(backup == pattern(image_blocks * BLOCK, 2))
        << "the backup is not the blocks the image writes";
    const vpc::DosFiles &files = run.rig->files();
    EXPECT_EQ(files.open_count(), 1u) << "only the image is still open";
    for (uint16_t handle = vpc::FIRST_FILE_HANDLE; handle < vpc::FIRST_FILE_HANDLE + 8; ++handle) {
        EXPECT_FALSE(files.is_open(handle) && files.is_created(handle))
            << "handle " << handle << " still holds the backup open";
    }
}

TEST_F(PowerCut, AtALaterBlockKeepsTheBackupAndTheRecordsHead) {
    const uint32_t image_blocks = 3;
    write_host_file("EC.BIN", pattern(image_blocks * BLOCK, 3));
    sim::MachineConfig config;
    config.flash_size = FLASH_SIZE;
    config.flash_in = pattern(FLASH_SIZE, 4);
    config.faults = {{sim::FaultKind::PowerCut, 1}};
    const vpctest::ExeRun run = run_exe({"EC.BIN", "/B:OLD.BIN", "/L:SHOP.LOG"}, config, {});

    ASSERT_EQ(run.status, vpc::EXIT_POWER_CUT) << run.rig->fault_message() << run.out;
    EXPECT_EQ(run.rig->fault_message(),
              "the power went as the EC took the erase request of block 1 (--fault power-cut:1)");
    const sim::EcModel &ec = run.rig->machine().ec();
    EXPECT_EQ(ec.request_count(sim::FLASH_ERASE), 2);
    const std::vector<uint8_t> image = pattern(image_blocks * BLOCK, 3);
    std::vector<uint8_t> expected_flash = config.flash_in;
    std::copy(image.begin(), image.begin() + BLOCK, expected_flash.begin());
    EXPECT_TRUE(ec.flash() == expected_flash) << "block 0 flashed, the rest as it was";

    bool exists = false;
    const std::vector<uint8_t> backup = host_file("OLD.BIN", &exists);
    ASSERT_TRUE(exists);
    EXPECT_TRUE(backup == pattern(image_blocks * BLOCK, 4)) << "the backup is not whole";
    const std::vector<uint8_t> log_bytes = host_file("SHOP.LOG", &exists);
    ASSERT_TRUE(exists);
    const std::string log(log_bytes.begin(), log_bytes.end());
    EXPECT_EQ(log.rfind("=== morvi ", 0), 0u) << log;
    EXPECT_NE(log.find("\r\nbackup: OLD.BIN "), std::string::npos) << log;
    EXPECT_EQ(log.find("result:"), std::string::npos) << log;
}

} // namespace

#endif
