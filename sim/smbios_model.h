// The simulated machine's SMBIOS: a 2.8 structure table (BIOS Information, System Information,
// End-of-Table) and its "_SM_" entry point, or a "_SM3_" one, or both, built from
// MachineConfig::smbios. morvi-sim hands them to the tool through its platform operations; vpc
// puts the entry points into its BIOS segment and keeps the table above 1 MiB, where only its
// INT 15h AH=87h reaches it.
// References: DMTF DSP0134, the SMBIOS reference, version 3.x: 5.2.1 (the 32-bit entry point),
// 5.2.2 (the 64-bit entry point), 6.1 (structures and strings), 7.1 (type 0), 7.2 (type 1 and
// its UUID's byte order), 7.46 (type 127).
#ifndef MORVI_SIM_SMBIOS_MODEL_H
#define MORVI_SIM_SMBIOS_MODEL_H

#include <cstdint>
#include <vector>

#include "sim/machine_config.h"

namespace sim {

// Where the table lies unless the machine says otherwise.
constexpr uint32_t SMBIOS_TABLE_ADDRESS = uint32_t(DEFAULT_SMBIOS_TABLE_ADDRESS);
// The memory the model has there: the table, then zeros, up to 4 GiB at most; a read past it
// reaches nothing.
constexpr uint32_t SMBIOS_MEMORY_BYTES = 0x10000;
// Where vpc puts the entry points: 16-byte boundaries in its BIOS segment (F0000h to FFFFFh),
// the "_SM3_" one in the paragraphs after the "_SM_" one.
constexpr uint32_t SMBIOS_ENTRY_POINT_ADDRESS = 0xFE470;
constexpr uint32_t SMBIOS3_ENTRY_POINT_ADDRESS = 0xFE490;
// The entry points' lengths, as SMBIOS 2.1 and 3.0 and later write them.
constexpr uint8_t SMBIOS_ENTRY_POINT_LENGTH = 0x1F;
constexpr uint8_t SMBIOS3_ENTRY_POINT_LENGTH = 0x18;
// Longest string --smbios takes: what the tool shows of one.
constexpr size_t SMBIOS_STRING_MOST = 64;

class SmbiosModel {
  public:
    explicit SmbiosModel(const MachineConfig &config);
    bool present() const { return present_; }
    // The "_SM_" entry point: SMBIOS_ENTRY_POINT_LENGTH bytes, the table's address and length in
    // them; empty when the machine has none.
    const std::vector<uint8_t> &entry_point() const { return entry_point_; }
    // The "_SM3_" entry point: SMBIOS3_ENTRY_POINT_LENGTH bytes with the table's 64-bit address
    // and its length as the maximum size; empty when the machine has none.
    const std::vector<uint8_t> &entry_point_64() const { return entry_point_64_; }
    const std::vector<uint8_t> &table() const { return table_; }
    uint64_t table_address() const { return table_address_; }
    // count bytes of the model's memory from address on into out; false when any of them lies
    // outside it.
    bool read_table(uint64_t address, uint8_t *out, size_t count) const;

  private:
    bool present_;
    uint64_t table_address_;
    std::vector<uint8_t> entry_point_;
    std::vector<uint8_t> entry_point_64_;
    std::vector<uint8_t> table_;
};

} // namespace sim

#endif
