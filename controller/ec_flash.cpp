#include "controller/ec_flash.h"

#include "controller/ec_flash_requests.h"
#include "controller/handshake.h"

namespace {

// Every byte of a request goes to the command port, the block number and address included.
void send_request(FlashRequest request) {
    ec_write_command(request);
}

// Erase and program requests carry the block address k * 65536 as three bytes, MSB first.
void send_block_request(FlashRequest request, SpiOpcode opcode, uint8_t block) {
    send_request(request);
    ec_write_command(opcode);
    ec_write_command(block);
    ec_write_command(BLOCK_ADDRESS_LOW);
    ec_write_command(BLOCK_ADDRESS_LOW);
}

SpiOpcode program_opcode(void) {
    return controller_state.flash_id == FLASH_ID_SST ? SPI_AAI_WORD_PROGRAM : SPI_PAGE_PROGRAM;
}

} // namespace

void ec_flash_enter(void) {
    send_request(FLASH_ENTER);
}

uint8_t ec_flash_read_id(void) {
    send_request(FLASH_READ_ID);
    // A guessed identity would pick the program opcode, and the wrong one fails every block
    // after erasing it.
    controller_state.flash_id = ec_read_answer();
    controller_state.flash_id_read = !controller_state.ec_silent;
    return controller_state.flash_id;
}

bool ec_flash_erase_block(uint8_t block) {
    send_block_request(FLASH_ERASE, SPI_BLOCK_ERASE, block);
    return !ec_not_responding();
}

bool ec_flash_program_block(uint8_t block, Buffer half_a, Buffer half_b) {
    send_block_request(FLASH_PROGRAM, program_opcode(), block);
    ec_write_data_run(half_a, HALF_SIZE);
    ec_write_data_run(half_b, HALF_SIZE);
    return !ec_not_responding();
}

bool ec_flash_read_block(uint8_t block, Buffer half_a, Buffer half_b) {
    send_request(FLASH_READ);
    ec_write_command(block);
    ec_read_data_run(half_a, HALF_SIZE);
    ec_read_data_run(half_b, HALF_SIZE);
    return !ec_not_responding();
}

void ec_flash_leave(void) {
    send_request(FLASH_LEAVE);
}
