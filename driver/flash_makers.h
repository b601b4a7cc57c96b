// The maker of a SPI flash part from its identity byte.
// References: JEDEC JEP106 (manufacturer identification codes, bank 1).
#ifndef MORVI_DRIVER_FLASH_MAKERS_H
#define MORVI_DRIVER_FLASH_MAKERS_H

#include <stdint.h>

// "unknown maker" for a byte that no SPI flash maker of the table uses.
const char *flash_maker_name(uint8_t flash_id);

#endif
