// Where the BIOS keeps its variables: the BIOS data area at 0040:0000.
// References: IBM PC/AT Technical Reference (BIOS data area).
#ifndef MORVI_VPC_BIOS_DATA_AREA_H
#define MORVI_VPC_BIOS_DATA_AREA_H

#include <cstdint>

namespace vpc {

constexpr uint32_t BDA_BASE = 0x400;
constexpr uint32_t BDA_SIZE = 0x100;

// The linear address of a field given by its offset from 0040:0000.
constexpr uint32_t bda(uint32_t offset) {
    return BDA_BASE + offset;
}

} // namespace vpc

#endif
