// MORVI.EFI under QEMU with OVMF: Ctrl-Alt-Del typed during a flash. QEMU's keyboard holds it
// while the interface is disabled and sends it once 0xAE is taken; the firmware's PS/2 driver
// would reset the machine on it. The tool drains it first, so the run ends with its line and its
// status, and the shell goes on. The stand-in EC is the one of morvi_efi_qemu_tests.cpp.
#include "qemu_session.h"
#include "request_stream.h"
#include "shell_text.h"
#include "tests/support/test_folder.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const int BOOT_TIMEOUT_SECONDS = 150;
const size_t BLOCK_SIZE = 65536;
const uint16_t DATA_PORT = 0x62;
const uint16_t COMMAND_PORT = 0x66;
const uint8_t STATUS_READY = 0xE9; // OBF set, IBF clear
const uint8_t FIXED_BYTE = 0x5A;   // what the stand-in EC's data port reads
// Long enough that the keys sent at block 1's erase come well before 0xAE.
const int IMAGE_BLOCKS = 16;
const char IMAGE_NAME[] = "IMGKEYS.BIN";
const char OUTPUT_NAME[] = "OUTKEYS.TXT";
const char STATUS_NAME[] = "STKEYS.TXT";
const char MARK_BEFORE[] = "MARKBEFOREX";
const char MARK_AFTER[] = "MARKAFTERX";
const char FLASH_OK[] = "EC rom flash ok. Please remove all power source to reset EC.";
const char KBC_ENABLE[] = "pckbd_kbd_write_command 0xae";
const char KBC_DATA_READ[] = "pckbd_kbd_read_data";
const char KBC_COMMAND_WRITE[] = "pckbd_kbd_write_command";
const char KBC_STATUS_READ[] = "pckbd_kbd_read_status";
// The tool's drain looks once a millisecond for 100 ms; the firmware's own flush of the 8042 is
// followed by its commands within a few status reads.
const size_t DRAIN_STATUS_READS = 100;

struct AfterEnable {
    size_t data_reads = 0;         // what the keyboard sent after 0xAE, read
    size_t status_reads_after = 0; // status reads after the last of them
};

// The 8042 accesses from the run's 0xAE to the next command written (the firmware's own, once
// the console input is reset).
AfterEnable after_enable(const std::vector<std::string> &trace) {
    AfterEnable seen;
    bool after = false;
    for (const std::string &line : trace) {
        if (line == KBC_ENABLE) {
            after = true;
            seen = AfterEnable{};
        } else if (after && line.rfind(KBC_COMMAND_WRITE, 0) == 0) {
            break;
        } else if (after && line.rfind(KBC_DATA_READ, 0) == 0) {
            ++seen.data_reads;
            seen.status_reads_after = 0;
        } else if (after && line.rfind(KBC_STATUS_READ, 0) == 0) {
            ++seen.status_reads_after;
        }
    }
    return seen;
}

class MorviEfiKeys : public ::testing::Test {
  protected:
    static std::unique_ptr<QemuSession> session;
    static bool ran;
    static std::string problem;
    static void SetUpTestSuite() {
        session = std::make_unique<QemuSession>(
            testsupport::fresh_process_folder(UEFI_TEST_TMP, "keys_during_flash"));
        std::ifstream efi(MORVI_EFI_FILE, std::ios::binary);
        session->add_file("MORVI.EFI", std::string(std::istreambuf_iterator<char>(efi), {}));
        session->add_file(IMAGE_NAME,
                          std::string(BLOCK_SIZE * IMAGE_BLOCKS, static_cast<char>(FIXED_BYTE)));
        session->add_recording_port(DATA_PORT, FIXED_BYTE);
        session->add_recording_port(COMMAND_PORT, STATUS_READY);
        session->trace_8042();
        // Block 1's erase request: the keyboard interface has been disabled for a while.
        session->monitor_command_on(COMMAND_PORT, erase_request(1), "sendkey ctrl-alt-delete");
        session->add_command(std::string("echo ") + MARK_BEFORE);
        session->add_command(std::string("MORVI.EFI ") + IMAGE_NAME + " > " + OUTPUT_NAME);
        session->add_command(std::string("echo %lasterror% > ") + STATUS_NAME);
        // The firmware acts on what its PS/2 driver took in from a timer event, a little later:
        // time for it before the shell goes on.
        session->add_command("stall 2000000");
        session->add_command(std::string("echo ") + MARK_AFTER);
        ran = session->run(BOOT_TIMEOUT_SECONDS, &problem);
    }
};
std::unique_ptr<QemuSession> MorviEfiKeys::session;
bool MorviEfiKeys::ran;
std::string MorviEfiKeys::problem;

TEST_F(MorviEfiKeys, CtrlAltDelTypedDuringTheFlashIsDroppedAndTheRunEnds) {
    ASSERT_TRUE(ran) << problem;
    ASSERT_EQ(session->monitor_commands_sent(), 1u) << "the flash was never seen going on";
    // The keys came after 0xAE (they were typed while the interface was disabled), and the tool
    // read them: its drain went on looking for the rest of its 100 ms before the firmware touched
    // the 8042 again (the firmware's own reads would be followed by its commands at once).
    const AfterEnable seen = after_enable(session->kbc_trace());
    EXPECT_GE(seen.data_reads, 4u);
    EXPECT_GE(seen.status_reads_after, DRAIN_STATUS_READS / 2);
    EXPECT_EQ(from_ucs2(session->disk_file(STATUS_NAME)), "0x0\r\n");
    std::vector<std::string> lines = testsupport::BANNER_ROWS;
    lines.insert(lines.end(),
                 {std::string("Input Filename: ") + IMAGE_NAME, "Use port: 0x62/0x66", FLASH_OK});
    EXPECT_EQ(lines_of(from_ucs2(session->disk_file(OUTPUT_NAME))), lines);
    EXPECT_TRUE(session->port_bytes(COMMAND_PORT) == verified_flash(IMAGE_BLOCKS, FIXED_BYTE))
        << "the request stream is not one whole flash";
    // The shell went on after the run: the machine was not reset under it.
    const std::string &serial = session->serial_output();
    const size_t echoed = serial.find(MARK_AFTER);
    EXPECT_NE(echoed == std::string::npos ? echoed : serial.find(MARK_AFTER, echoed + 1),
              std::string::npos)
        << "the shell never printed " << MARK_AFTER;
}

} // namespace
