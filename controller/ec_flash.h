// Requests of the EC's flash-update mode, built from the byte handshake.
#ifndef MORVI_CONTROLLER_EC_FLASH_H
#define MORVI_CONTROLLER_EC_FLASH_H

#include "platform/platform.h"

#include <stdint.h>

void ec_flash_enter(void);
// Also kept as controller_state.flash_id, which selects the program opcode of every program
// request. An identity that does not come marks the EC as not responding.
uint8_t ec_flash_read_id(void);
// Each returns true while the EC answers, false once it stopped answering (its sticky state,
// ec_not_responding): the caller goes to its teardown, and a read's buffers are not the EC's.
// The erase returns as soon as the request is written; the erase itself is paced by IBF.
[[nodiscard]] bool ec_flash_erase_block(uint8_t block);
[[nodiscard]] bool ec_flash_program_block(uint8_t block, Buffer half_a, Buffer half_b);
[[nodiscard]] bool ec_flash_read_block(uint8_t block, Buffer half_a, Buffer half_b);
void ec_flash_leave(void);

#endif
