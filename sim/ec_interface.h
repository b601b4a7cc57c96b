// The EC host interface as the simulated EC presents it: port pairs, status bits and the
// flash-update requests it answers.
// References: ACPI, embedded controller interface chapter (status register layout); JEDEC SPI
// NOR flash opcodes.
#ifndef MORVI_SIM_EC_INTERFACE_H
#define MORVI_SIM_EC_INTERFACE_H

#include <cstdint>

namespace sim {

struct EcPortPair {
    uint16_t data_port;
    uint16_t command_port;
};

// Indexed by the interface option (--ec-pair).
constexpr EcPortPair EC_PORT_PAIRS[] = {{0x62, 0x66}, {0x68, 0x6C}, {0x299, 0x29A}};
constexpr int EC_PAIR_COUNT = 3;

constexpr uint8_t EC_STATUS_OBF = 0x01; // output buffer full: a byte waits at the data port
constexpr uint8_t EC_STATUS_IBF = 0x02; // input buffer full: the last byte is not yet taken

// Request codes, the first byte of each request on the command port.
constexpr uint8_t FLASH_ENTER = 0xDC;
constexpr uint8_t FLASH_READ_ID = 0x04;
constexpr uint8_t FLASH_ERASE = 0x01;
constexpr uint8_t FLASH_PROGRAM = 0x02;
constexpr uint8_t FLASH_READ = 0x03;
constexpr uint8_t FLASH_LEAVE = 0xFE;

// Parameter bytes after the code: opcode and three address bytes, or the block alone.
constexpr int ERASE_PARAMETERS = 4;
constexpr int PROGRAM_PARAMETERS = 4;
constexpr int READ_PARAMETERS = 1;
constexpr int MAX_PARAMETERS = 4;

constexpr uint8_t SPI_BLOCK_ERASE = 0xD8;
constexpr uint8_t SPI_PAGE_PROGRAM = 0x02;
constexpr uint8_t SPI_AAI_WORD_PROGRAM = 0xAD;

constexpr uint32_t FLASH_BLOCK_SIZE = 65536;
constexpr uint32_t FLASH_BLOCK_SHIFT = 16;
constexpr uint8_t ERASED_BYTE = 0xFF;
constexpr uint32_t MAX_FLASH_SIZE = 16777216; // what 24-bit SPI addresses reach

} // namespace sim

#endif
