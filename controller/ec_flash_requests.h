// Request codes of the EC's flash-update mode and the SPI opcodes they carry.
// References: JEDEC JEP106 (manufacturer codes); SPI NOR flash opcode conventions.
#ifndef MORVI_CONTROLLER_EC_FLASH_REQUESTS_H
#define MORVI_CONTROLLER_EC_FLASH_REQUESTS_H

#include <stdint.h>

const uint8_t FLASH_ENTER = 0xDC;
const uint8_t FLASH_READ_ID = 0x04;
const uint8_t FLASH_ERASE = 0x01;
const uint8_t FLASH_PROGRAM = 0x02;
const uint8_t FLASH_READ = 0x03;
const uint8_t FLASH_LEAVE = 0xFE;

const uint8_t SPI_BLOCK_ERASE = 0xD8;
const uint8_t SPI_PAGE_PROGRAM = 0x02;
const uint8_t SPI_AAI_WORD_PROGRAM = 0xAD;

const uint8_t FLASH_ID_SST = 0xBF; // JEDEC manufacturer code of SST

// The low address bytes of a block address (k, 0x00, 0x00).
const uint8_t BLOCK_ADDRESS_LOW = 0x00;

// A block travels as two halves.
const uint16_t HALF_SIZE = 32768;

#endif
