#include "driver/flash_sequence.h"

#include "controller/ec_flash.h"
#include "controller/ec_flash_requests.h"
#include "controller/handshake.h"
#include "controller/kbc.h"
#include "controller/kbc_interrupts.h"
#include "driver/messages.h"
#include "driver/morvi_main.h"
#include "driver/progress_screen.h"

Buffer image_buffer_a;
Buffer image_buffer_b;
Buffer readback_buffer_a;
Buffer readback_buffer_b;
int16_t block_index;
uint16_t retry_count;

namespace {

Stream image_file;
const char *image_file_name;

// How writing a block, the block loop or the second look at block 0 ended: WRITTEN when the
// flash holds what the image has there.
enum Outcome { WRITTEN, BLOCK_FAILED, EC_SILENT, READ_ERROR, TOO_MANY_BLOCKS, BLOCK_0_LOST };

const uint8_t FIRST_BLOCK = 0;

bool allocate_buffers(void) {
    image_buffer_a = mem_alloc(HALF_SIZE);
    image_buffer_b = mem_alloc(HALF_SIZE);
    readback_buffer_a = mem_alloc(HALF_SIZE);
    readback_buffer_b = mem_alloc(HALF_SIZE);
    return image_buffer_a != NO_BUFFER && image_buffer_b != NO_BUFFER &&
           readback_buffer_a != NO_BUFFER && readback_buffer_b != NO_BUFFER;
}

void free_buffers(void) {
    mem_free(image_buffer_a);
    mem_free(image_buffer_b);
    mem_free(readback_buffer_a);
    mem_free(readback_buffer_b);
}

void fill_image_buffers(void) {
    buffer_fill(image_buffer_a, ERASED_BYTE, HALF_SIZE);
    buffer_fill(image_buffer_b, ERASED_BYTE, HALF_SIZE);
}

void fill_buffers(void) {
    fill_image_buffers();
    buffer_fill(readback_buffer_a, ERASED_BYTE, HALF_SIZE);
    buffer_fill(readback_buffer_b, ERASED_BYTE, HALF_SIZE);
}

bool half_has_data(Buffer half) {
    return !buffer_holds_only(half, ERASED_BYTE, HALF_SIZE);
}

uint8_t current_block_number(void) {
    return static_cast<uint8_t>(block_index);
}

// Attempts until the block verifies, at most MAX_BLOCK_ATTEMPTS; each retry is erased first.
Outcome write_block_with_data(void) {
    retry_count = 0;
    for (;;) {
        bool verified = program_and_verify();
        if (ec_not_responding()) {
            return EC_SILENT;
        }
        if (verified) {
            return WRITTEN;
        }
        ++retry_count;
        if (retry_count == MAX_BLOCK_ATTEMPTS) {
            return BLOCK_FAILED;
        }
        ec_flash_erase_block(current_block_number());
        if (ec_not_responding()) {
            return EC_SILENT;
        }
    }
}

// Erases the current block, then programs and verifies it unless it is blank.
Outcome write_block(void) {
    mark_erase(block_index);
    ec_flash_erase_block(current_block_number());
    if (ec_not_responding()) {
        return EC_SILENT;
    }
    mark_program(block_index);
    if (!block_has_data()) {
        mark_verified(block_index);
        return WRITTEN;
    }
    return write_block_with_data();
}

// The next block of the image into the image buffers; the whole items of its first half.
uint16_t read_image_block(void) {
    uint16_t items_a = file_read_items(image_buffer_a, IMAGE_ITEM_SIZE, ITEMS_PER_HALF, image_file);
    file_read_items(image_buffer_b, IMAGE_ITEM_SIZE, ITEMS_PER_HALF, image_file);
    return items_a;
}

Outcome write_blocks(void) {
    block_index = 0;
    for (;;) {
        fill_buffers();
        uint16_t items_a = read_image_block();
        if (file_read_failed(image_file)) {
            return READ_ERROR;
        }
        if (items_a == 0 || (items_a < ITEMS_PER_HALF && block_index > 0)) {
            return WRITTEN;
        }
        // Block 256 would carry block number 0, whatever size the file claimed at the start.
        if (block_index == MAX_BLOCKS) {
            return TOO_MANY_BLOCKS;
        }
        Outcome end = write_block();
        if (end != WRITTEN) {
            return end;
        }
        ++block_index;
        park_cursor();
    }
}

// Half B is compared only when half A matched.
bool readback_matches_image(void) {
    return buffers_equal(image_buffer_a, readback_buffer_a, HALF_SIZE) &&
           buffers_equal(image_buffer_b, readback_buffer_b, HALF_SIZE);
}

// A flash smaller than the image wraps its addresses, so a later block may have landed on block 0
// after block 0 verified; every wrap lands there.
Outcome check_block_zero(void) {
    if (!file_rewind(image_file)) {
        return READ_ERROR;
    }
    fill_image_buffers();
    read_image_block();
    if (file_read_failed(image_file)) {
        return READ_ERROR;
    }
    ec_flash_read_block(FIRST_BLOCK, readback_buffer_a, readback_buffer_b);
    if (ec_not_responding()) {
        return EC_SILENT;
    }
    return readback_matches_image() ? WRITTEN : BLOCK_0_LOST;
}

Outcome write_image(void) {
    if (ec_not_responding()) {
        return EC_SILENT;
    }
    Outcome end = write_blocks();
    if (end == WRITTEN && block_index > 1) {
        end = check_block_zero();
    }
    return end;
}

void print_failure(Outcome end) {
    park_cursor();
    if (end == BLOCK_FAILED) {
        stdout_print(BLOCK_VERIFY_FAILED,
                     static_cast<unsigned int>(static_cast<uint16_t>(block_index)));
    } else if (end == EC_SILENT) {
        stdout_print(EC_DOES_NOT_RESPOND);
    } else if (end == READ_ERROR) {
        stdout_print(FILE_READ_ERROR, image_file_name);
    } else if (end == TOO_MANY_BLOCKS) {
        stdout_print(FILE_TOO_LARGE, image_file_name);
    } else {
        stdout_print(BLOCK_0_OVERWRITTEN);
    }
}

// The stop rule writes whole blocks only; say so when that leaves part of the file behind.
void warn_unwritten_bytes(uint32_t image_size) {
    uint32_t written = static_cast<uint32_t>(block_index) * BLOCK_SIZE;
    if (image_size > written) {
        stdout_print(BYTES_NOT_WRITTEN, static_cast<unsigned long>(image_size - written));
    }
}

// Leaves the EC and the keyboard as they were found; the EC is told nothing once it is silent.
int finish_teardown(int status) {
    file_close(image_file);
    free_buffers();
    if (!ec_not_responding()) {
        ec_flash_leave();
        // Exit 0 would claim that the EC was told to leave flash-update mode.
        if (ec_not_responding()) {
            stdout_print(EC_DOES_NOT_RESPOND);
            status = EXIT_FLASH_FAILED;
        }
    }
    delay_ms(TEARDOWN_DELAY_MS);
    kbc_write_command(KBC_ENABLE_KEYBOARD);
    kbc_interrupts_restore();
    if (kbc_command_lost()) {
        stdout_print(KBC_DOES_NOT_RESPOND);
        return EXIT_FLASH_FAILED;
    }
    return status;
}

// From just before 0xAD on, the BIOS's keyboard and mouse handlers cannot send 0xAE behind our
// back; a key typed ahead is dropped, so DOS finds none to wait on (^S) while the keyboard is off.
bool disable_keyboard(void) {
    kbc_interrupts_mask();
    kbc_write_command(KBC_DISABLE_KEYBOARD);
    if (kbc_command_lost()) {
        kbc_interrupts_restore();
        return false;
    }
    keyboard_buffer_flush();
    return true;
}

} // namespace

bool block_has_data(void) {
    return half_has_data(image_buffer_a) || half_has_data(image_buffer_b);
}

bool program_and_verify(void) {
    ec_flash_program_block(current_block_number(), image_buffer_a, image_buffer_b);
    ec_flash_read_block(current_block_number(), readback_buffer_a, readback_buffer_b);
    if (ec_not_responding()) {
        return false; // nothing was compared: the read-back is not the EC's
    }
    if (readback_matches_image()) {
        mark_verified(block_index);
        return true;
    }
    mark_verify_failed(block_index, retry_count);
    return false;
}

int run_flash_sequence(Stream image, const char *image_name, uint32_t image_size) {
    image_file = image;
    image_file_name = image_name;
    draw_labels();
    if (!allocate_buffers()) {
        park_cursor();
        stdout_print(NOT_ENOUGH_MEMORY);
        free_buffers();
        file_close(image_file);
        return EXIT_NOTHING_SENT;
    }
    delay_ms(SETUP_DELAY_MS);
    if (!disable_keyboard()) {
        park_cursor();
        stdout_print(KBC_DOES_NOT_RESPOND);
        file_close(image_file);
        free_buffers();
        return EXIT_NOTHING_SENT;
    }
    ec_flash_enter();
    ec_flash_read_id();
    Outcome end = write_image();
    if (end != WRITTEN) {
        print_failure(end);
        return finish_teardown(EXIT_FLASH_FAILED);
    }
    stdout_print(FLASH_OK);
    warn_unwritten_bytes(image_size);
    return finish_teardown(EXIT_FLASHED);
}

void reset_flash_sequence_state(void) {
    image_buffer_a = NO_BUFFER;
    image_buffer_b = NO_BUFFER;
    readback_buffer_a = NO_BUFFER;
    readback_buffer_b = NO_BUFFER;
    block_index = 0;
    retry_count = 0;
    image_file = nullptr;
    image_file_name = nullptr;
}
