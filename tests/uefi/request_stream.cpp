/*
 * Builds the expected byte strings by plain concatenation. The request functions give one request
 * each, the helpers in the unnamed namespaces string them into passes over blocks, and session_of
 * puts the entering and leaving bytes around such a body. The strings hold command-port bytes
 * only, so the data of a program request does not appear in them. Block numbers start at 0 and are
 * narrowed to one byte.
 */
#include "request_stream.h"

namespace {

const char FLASH_ENTER = '\xDC';
const char FLASH_READ_ID = '\x04';
const char FLASH_ERASE = '\x01';
const char FLASH_PROGRAM = '\x02';
const char FLASH_READ = '\x03';
const char FLASH_LEAVE = '\xFE';
const char SPI_BLOCK_ERASE = '\xD8';
const char SPI_PAGE_PROGRAM = '\x02';
const char SPI_AAI_WORD_PROGRAM = '\xAD';

// Most significant byte first: a block is 64 KiB, so its number is the top byte and the two below
// are zero. Block 3 gives 03 00 00, that is 0x030000.
std::string address(uint8_t block) {
    return std::string(1, static_cast<char>(block)) + std::string(2, '\0');
}

std::string attempt(uint8_t block, uint8_t flash_id) {
    return program_request(block, flash_id) + read_request(block);
}

} // namespace

std::string enter_and_read_id(void) {
    return {FLASH_ENTER, FLASH_READ_ID};
}

std::string erase_request(uint8_t block) {
    return std::string{FLASH_ERASE, SPI_BLOCK_ERASE} + address(block);
}

std::string program_request(uint8_t block, uint8_t flash_id) {
    // Any identity but the SST one gets the page program opcode: 0xBF gives 02 AD before the
    // address, 0xEF gives 02 02.
    char opcode = flash_id == FLASH_ID_SST ? SPI_AAI_WORD_PROGRAM : SPI_PAGE_PROGRAM;
    return std::string{FLASH_PROGRAM, opcode} + address(block);
}

std::string read_request(uint8_t block) {
    return {FLASH_READ, static_cast<char>(block)};
}

// The final pass: every block the flash erased is read once more after the last block, to catch
// a flash smaller than the image and an erase that did not take.
std::string after_last_block(int blocks) {
    std::string stream;
    for (int block = 0; block < blocks; ++block) {
        stream += read_request(static_cast<uint8_t>(block));
    }
    return stream;
}

std::string leave_request(void) {
    return {FLASH_LEAVE};
}

namespace {

std::string verified_blocks(int blocks, uint8_t flash_id) {
    std::string stream;
    for (int block = 0; block < blocks; ++block) {
        stream += erase_request(static_cast<uint8_t>(block)) +
                  attempt(static_cast<uint8_t>(block), flash_id);
    }
    return stream + after_last_block(blocks);
}

std::string every_attempt_at_block_0(uint8_t flash_id) {
    std::string stream;
    for (int attempts = 0; attempts < MAX_BLOCK_ATTEMPTS; ++attempts) {
        // Each round erases again, since programming flash can only clear bits. A round is 5 + 5 +
        // 2 bytes, so ten rounds give 120.
        stream += erase_request(0) + attempt(0, flash_id);
    }
    return stream;
}

} // namespace

std::string session_of(const std::string &body) {
    return enter_and_read_id() + body + leave_request();
}

std::string verified_flash(int blocks, uint8_t flash_id) {
    return session_of(verified_blocks(blocks, flash_id));
}

std::string read_twice(int blocks) {
    std::string stream;
    for (int block = 0; block < blocks; ++block) {
        stream +=
            read_request(static_cast<uint8_t>(block)) + read_request(static_cast<uint8_t>(block));
    }
    return stream;
}

// The backup is on the disk before the flash's session begins.
std::string backed_up_flash(int blocks, uint8_t flash_id) {
    return session_of(read_twice(blocks)) + session_of(verified_blocks(blocks, flash_id));
}

std::string verify_only(int blocks) {
    std::string stream;
    for (int block = 0; block < blocks; ++block) {
        stream += read_request(static_cast<uint8_t>(block));
    }
    return session_of(stream);
}

std::string block_0_never_verifies(uint8_t flash_id) {
    return session_of(every_attempt_at_block_0(flash_id));
}

std::string block_0_restored(uint8_t flash_id) {
    // The second session holds eleven rounds: the ten that fail and the one that writes the backup
    // back.
    return session_of(read_twice(1)) +
           session_of(every_attempt_at_block_0(flash_id) + erase_request(0) + attempt(0, flash_id) +
                      after_last_block(1));
}
