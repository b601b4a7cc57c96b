// The bytes a flash sends to the EC's command port, built from the request formats, so that a
// test compares the recorded stream with what the rules give.
#ifndef MORVI_TESTS_UEFI_REQUEST_STREAM_H
#define MORVI_TESTS_UEFI_REQUEST_STREAM_H

#include <stdint.h>

#include <string>

const uint8_t FLASH_ID_SST = 0xBF;
const int MAX_BLOCK_ATTEMPTS = 10;

// FLASH_ENTER and FLASH_READ_ID.
std::string enter_and_read_id(void);
std::string erase_request(uint8_t block);
// The program opcode follows from the identity byte the EC offered.
std::string program_request(uint8_t block, uint8_t flash_id);
std::string read_request(uint8_t block);
// What the core sends after the last block of an image of `blocks` blocks and before
// FLASH_LEAVE; the one place to change when the core adds a request there.
std::string after_last_block(int blocks);
std::string leave_request(void);

// A whole flash of `blocks` blocks, each holding data, each verifying at its first attempt.
std::string verified_flash(int blocks, uint8_t flash_id);
// Blocks 0 to blocks - 1 read as a backup or a copy reads them: twice each, the two agreeing.
std::string read_twice(int blocks);
// The same flash after a backup of its blocks: two sessions, the backup's and the flash's.
std::string backed_up_flash(int blocks, uint8_t flash_id);
// Each of `blocks` blocks read once and compared, as a verify-only run does; the EC is left.
std::string verify_only(int blocks);
// A session that sends only `body` between entering and leaving flash-update mode.
std::string session_of(const std::string &body);
// A flash whose block 0 never verifies: every attempt up to the bound, no erase after the last.
std::string block_0_never_verifies(uint8_t flash_id);
// The same after a backup of block 0 in a session of its own; block 0 is then written back in
// the flash's session, verifies and is read once more by the restore's final pass.
std::string block_0_restored(uint8_t flash_id);

#endif
