// Request codes of the EC's flash-update mode and the SPI opcodes they carry.
// References: JEDEC JEP106 (manufacturer codes); SPI NOR flash opcode conventions.
#ifndef MORVI_CONTROLLER_EC_FLASH_REQUESTS_H
#define MORVI_CONTROLLER_EC_FLASH_REQUESTS_H

#include <stdint.h>

// The first byte of every request of the flash-update mode.
enum FlashRequest : uint8_t {
    FLASH_ENTER = 0xDC,   // enter flash-update mode
    FLASH_READ_ID = 0x04, // offer the flash identity byte
    FLASH_ERASE = 0x01,   // erase a block
    FLASH_PROGRAM = 0x02, // program a block with the 65,536 data bytes that follow
    FLASH_READ = 0x03,    // offer a block's 65,536 bytes
    FLASH_LEAVE = 0xFE,   // leave flash-update mode
};

// The second byte of an erase or program request: the SPI NOR opcode the EC is to use.
enum SpiOpcode : uint8_t {
    SPI_BLOCK_ERASE = 0xD8,      // erase one 64 KiB block
    SPI_PAGE_PROGRAM = 0x02,     // page program
    SPI_AAI_WORD_PROGRAM = 0xAD, // auto-address-increment word program (SST)
};

const uint8_t FLASH_ID_SST = 0xBF; // JEDEC manufacturer code of SST

// The low address bytes of a block address (k, 0x00, 0x00).
const uint8_t BLOCK_ADDRESS_LOW = 0x00;

// A block travels as two halves.
const uint16_t HALF_SIZE = 32768;

#endif
