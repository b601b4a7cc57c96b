// The simulated machine's SMBIOS: a 2.8 structure table (BIOS Information, System Information,
// End-of-Table) and its "_SM_" entry point, built from MachineConfig::smbios. morvi-sim hands
// them to the tool through its platform operations; vpc puts the entry point into its BIOS
// segment and keeps the table above 1 MiB, where only its INT 15h AH=87h reaches it.
// References: DMTF DSP0134, the SMBIOS reference, version 3.x: 5.2.1 (the 32-bit entry point),
// 6.1 (structures and strings), 7.1 (type 0), 7.2 (type 1), 7.46 (type 127).
#ifndef MORVI_SIM_SMBIOS_MODEL_H
#define MORVI_SIM_SMBIOS_MODEL_H

#include <cstdint>
#include <vector>

#include "sim/machine_config.h"

namespace sim {

// Where the table lies: above 1 MiB and above 16 MiB, so that every byte of a descriptor's base
// matters to a program that reaches it through INT 15h AH=87h.
constexpr uint32_t SMBIOS_TABLE_ADDRESS = 0x7FEE1000;
// The memory the model has there: the table, then zeros; a read past it reaches nothing.
constexpr uint32_t SMBIOS_MEMORY_BYTES = 0x10000;
// Where vpc puts the entry point: a 16-byte boundary in its BIOS segment (F0000h to FFFFFh).
constexpr uint32_t SMBIOS_ENTRY_POINT_ADDRESS = 0xFE470;
// The entry point's length, as SMBIOS 2.1 and later write it.
constexpr uint8_t SMBIOS_ENTRY_POINT_LENGTH = 0x1F;
// Longest string --smbios takes: what the tool shows of one.
constexpr size_t SMBIOS_STRING_MOST = 64;

class SmbiosModel {
  public:
    explicit SmbiosModel(const MachineConfig &config);
    bool present() const { return present_; }
    // SMBIOS_ENTRY_POINT_LENGTH bytes, the table's address and length in them; empty when none.
    const std::vector<uint8_t> &entry_point() const { return entry_point_; }
    const std::vector<uint8_t> &table() const { return table_; }
    // count bytes of the model's memory from address on into out; false when any of them lies
    // outside it.
    bool read_table(uint64_t address, uint8_t *out, size_t count) const;

  private:
    bool present_;
    std::vector<uint8_t> entry_point_;
    std::vector<uint8_t> table_;
};

} // namespace sim

#endif
