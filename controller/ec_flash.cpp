#include "controller/ec_flash.h"

#include "controller/ec_flash_requests.h"
#include "controller/handshake.h"

uint8_t flash_id;

namespace {

// Erase and program requests carry the block address k * 65536 as three bytes, MSB first.
void write_block_request(uint8_t request, uint8_t opcode, uint8_t block) {
    ec_write_command(request);
    ec_write_command(opcode);
    ec_write_command(block);
    ec_write_command(BLOCK_ADDRESS_LOW);
    ec_write_command(BLOCK_ADDRESS_LOW);
}

} // namespace

void ec_flash_enter(void) {
    ec_write_command(FLASH_ENTER);
}

uint8_t ec_flash_read_id(void) {
    ec_write_command(FLASH_READ_ID);
    // A guessed identity would pick the program opcode, and the wrong one fails every block
    // after erasing it.
    flash_id = ec_read_answer();
    return flash_id;
}

void ec_flash_erase_block(uint8_t block) {
    write_block_request(FLASH_ERASE, SPI_BLOCK_ERASE, block);
}

void ec_flash_program_block(uint8_t block, Buffer half_a, Buffer half_b) {
    uint8_t opcode = flash_id == FLASH_ID_SST ? SPI_AAI_WORD_PROGRAM : SPI_PAGE_PROGRAM;
    write_block_request(FLASH_PROGRAM, opcode, block);
    ec_write_data_run(half_a, HALF_SIZE);
    ec_write_data_run(half_b, HALF_SIZE);
}

void ec_flash_read_block(uint8_t block, Buffer half_a, Buffer half_b) {
    ec_write_command(FLASH_READ);
    ec_write_command(block);
    ec_read_data_run(half_a, HALF_SIZE);
    ec_read_data_run(half_b, HALF_SIZE);
}

void ec_flash_leave(void) {
    ec_write_command(FLASH_LEAVE);
}
