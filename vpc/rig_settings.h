// What the rig's DOS and BIOS are like for one run: how much the program may run, where its
// standard output goes, and which DOS and Windows it finds.
#ifndef MORVI_VPC_RIG_SETTINGS_H
#define MORVI_VPC_RIG_SETTINGS_H

#include <cstdint>
#include <string>

namespace vpc {

// Far more than any run of the tool needs: a full 16 MiB flash takes about 5 x 10^9 (150 per
// byte moved). The quiet budget catches a hang sooner: the tool's longest stretch without a
// port access or a DOS or BIOS call is a compare of one block, a few million instructions.
constexpr uint64_t INSTRUCTION_BUDGET = 20000000000ull;
constexpr uint64_t QUIET_INSTRUCTION_BUDGET = 100000000ull;

// The answers DOS allows a critical-error handler: the bits of AH at its entry.
constexpr uint8_t CRITICAL_ALLOWS_FAIL = 0x08;
constexpr uint8_t CRITICAL_ALLOWS_RETRY = 0x10;
constexpr uint8_t CRITICAL_ALLOWS_IGNORE = 0x20;
constexpr uint8_t CRITICAL_ALLOWS_ALL =
    CRITICAL_ALLOWS_FAIL | CRITICAL_ALLOWS_RETRY | CRITICAL_ALLOWS_IGNORE;

struct RigSettings {
    bool stdout_redirected = false;
    uint64_t instruction_budget = INSTRUCTION_BUDGET;
    uint64_t quiet_instruction_budget = QUIET_INSTRUCTION_BUDGET;
    std::string program_path = "C:\\MORVI.EXE"; // the name DOS gives the program
    uint8_t dos_major = 6;                      // INT 21h AH=30h and AX=3306h
    uint8_t dos_minor = 22;
    bool windows = false;    // INT 2Fh AX=1600h: Windows 3.10 in enhanced mode
    bool nt_dos_box = false; // AH=30h reports 5.00, AX=3306h the true version 5.50
    // Services return with random upper halves of the 32-bit registers and random FS and GS.
    bool scramble_registers = false;
    uint8_t critical_error_allows = CRITICAL_ALLOWS_ALL; // for a read error
    std::string typeahead; // keys in the BIOS keyboard buffer once the program reads port 64h
    // INT 09h as an AT BIOS has it, and IRQ 1 once the 8042 takes the program's 0xAD.
    bool at_keyboard_bios = false;
    // Two letters DOS serves from one physical drive (INT 21h AX=440Eh), as on a machine with
    // one floppy drive: "AB"; empty for none.
    std::string shared_drives;
    char default_drive = 'C'; // INT 21h AH=19h
    // The rig stops, as a power cut would, when the EC takes the first byte of an erase request.
    bool power_cut_at_first_erase = false;
    // Every write to the disk meets the write-protect critical error (--write-protect).
    bool write_protect = false;
};

} // namespace vpc

#endif
