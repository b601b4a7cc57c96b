// Everything that sets up one simulated PC for a run; the defaults are those of the command line.
#ifndef MORVI_SIM_MACHINE_CONFIG_H
#define MORVI_SIM_MACHINE_CONFIG_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/fault.h"

namespace sim {

// The machine's SMBIOS System Information (--smbios MAKER:MODEL:SERIAL[:UUID]); an empty string
// is one the table does not name. Constructors rather than an aggregate, so that the UUID may be
// left out where a machine has none.
struct SmbiosStrings {
    SmbiosStrings() = default;
    SmbiosStrings(bool present_, std::string manufacturer_, std::string product_,
                  std::string serial_, std::string uuid_ = "")
        : present(present_), manufacturer(std::move(manufacturer_)), product(std::move(product_)),
          serial(std::move(serial_)), uuid(std::move(uuid_)) {}
    bool present = false; // --smbios none
    std::string manufacturer;
    std::string product;
    std::string serial;
    // 32 upper-case hex digits in the order they are written, or empty: the UUID field is zero.
    std::string uuid;
};

// Which SMBIOS entry points the BIOS segment holds (vpc --smbios-entry 2|3|both).
enum class SmbiosEntry { Anchor32, Anchor64, Both };

// Where the table lies unless vpc --smbios-table-at says otherwise: above 1 MiB and above
// 16 MiB, so that every byte of a block move descriptor's base matters.
constexpr uint64_t DEFAULT_SMBIOS_TABLE_ADDRESS = 0x7FEE1000;

// --disk-free: no limit.
constexpr uint64_t DISK_FREE_UNLIMITED = UINT64_MAX;

// The date and time of day the machine's clock gives (--date-time). It stands still for the
// whole run, so that the record of a run is exact.
struct ClockDate {
    uint16_t year = 2026;
    uint8_t month = 1;
    uint8_t day = 1;
    uint8_t hour = 12;
    uint8_t minute = 0;
    uint8_t second = 0;
};

// Tests only: a transfer of a server's file that fails (see MachineConfig::network_folder).
struct TransferFault {
    std::string name; // as the tool names it: "http://sim/results/..."
    bool put;         // a PUT of the name, else a GET
    int failure;      // a TransferFailure of platform/platform.h
    uint16_t http_status;
    int times; // transfers that fail; -1: every one
    int after; // transfers of the name that go through before the first that fails
};

// The server's name of a network-booted machine's files, and its NIC's address.
constexpr char NETWORK_SERVER_PREFIX[] = "http://sim/";
constexpr uint8_t NETWORK_MAC_ADDRESS[6] = {0x52, 0x54, 0x00, 0x12, 0x34, 0x56};

struct MachineConfig {
    int ec_pair = 0; // 0: 0x62/0x66, 1: 0x68/0x6C, 2: 0x299/0x29A
    bool no_ec = false;
    bool no_kbc = false;
    uint32_t flash_size = 16777216;
    uint8_t flash_id = 0xEF;
    std::vector<uint8_t> flash_in; // empty: all 0xFF
    uint32_t ec_latency = 1;
    uint32_t erase_latency = 100;
    std::vector<Fault> faults;
    int screen_columns = 80;
    int screen_rows = 25;
    uint8_t screen_attribute = 0x07; // attribute of every cell before the run
    // The interrupt controllers' masks at start (ports 0x21 and 0xA1), as a BIOS leaves them.
    uint8_t pic_master_mask = 0xB8;
    uint8_t pic_slave_mask = 0x8F;
    // Channel 0's reload value as the BIOS left it (65,536), or as a program that speeds up the
    // timer leaves it: an even value from 2 to 65,536.
    uint32_t pit_reload = 65536;
    ClockDate date_time;
    // Tests only: the platform behind the tool answers as MORVI.EFI's does, where no file is
    // reached while the keyboard interface is disabled (file_access_while_keyboard_disabled);
    // the bytes of a created file then reach the host file when the tool finishes it.
    bool files_wait_for_keyboard = false;
    // Tests only: the image does not fit in the memory the platform reads it into, as MORVI.EFI
    // reads it whole (file_read_through answers READ_THROUGH_NO_MEMORY).
    bool image_short_of_memory = false;
    // What the keyboard sends for the keys typed during the flash (scan codes, see
    // sim/scan_codes.h): typed when the 8042 takes its first 0xAD, sent once it takes 0xAE.
    std::vector<uint8_t> keys_during_flash;
    SmbiosStrings smbios;
    SmbiosEntry smbios_entry = SmbiosEntry::Anchor32;
    // The address the entry points give. The table's memory is there only from 1 MiB up to
    // 4 GiB; any other address (0, below 1 MiB, above 4 GiB) is written all the same.
    uint64_t smbios_table_address = DEFAULT_SMBIOS_TABLE_ADDRESS;
    // Bytes free on the disk the tool writes to; a write that would take more is short, as on a
    // full disk.
    uint64_t disk_free = DISK_FREE_UNLIMITED;
    // The keys pressed while the tool waits for one (--keys), in order, one per wait: ASCII,
    // KEY_CODE_ENTER and KEY_CODE_ESCAPE of sim/option_values.h.
    std::string keys_pressed;
    // Tests only: the table ends inside the System Information's strings, with no terminator
    // and no end-of-table structure: malformed, as a firmware may leave it.
    bool smbios_malformed = false;
    // Tests only: MORVI.EFI booted over the network. A name that begins with
    // NETWORK_SERVER_PREFIX is a file of this host folder: read as a GET of the whole file, and
    // written only when the tool flushes or finishes it, as a PUT of all it holds.
    std::string network_folder; // empty: no network
    bool network_http = true;   // false: PXE firmware without HTTP, which can store nothing
    std::vector<TransferFault> transfer_faults;
    // Tests only: the machine's own note is kept in this host file (empty: no note is kept), and
    // its writes fail with note_write_fails.
    std::string note_path;
    bool note_write_fails = false;
    // Tests only: each syslog line sent is appended to this host file with a line feed.
    std::string syslog_path;
};

} // namespace sim

#endif
