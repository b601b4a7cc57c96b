#include "driver/flash_sequence.h"

#include "controller/ec_flash.h"
#include "controller/ec_flash_requests.h"
#include "controller/handshake.h"
#include "driver/backup_session.h"
#include "driver/final_pass.h"
#include "driver/flash_copy.h"
#include "driver/image_file.h"
#include "driver/messages.h"
#include "driver/morvi_main.h"
#include "driver/output_file.h"
#include "driver/progress_screen.h"
#include "driver/restore.h"

namespace {

uint32_t image_bytes;
FlashChoices chosen;
uint16_t backed_up_blocks;
bool backup_in_flash_session;

bool half_has_data(Buffer half) {
    return !buffer_holds_only(half, ERASED_BYTE, HALF_SIZE);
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
            return DONE;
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

// One read that equals the image is the proof a plain flash accepts from its own read-back; a
// fault would have to give back exactly the image. A block that reads otherwise is written, and
// its own verify is the proof.
bool block_equals_image(void) {
    ec_flash_read_block(current_block_number(), readback_buffer_a, readback_buffer_b);
    return !ec_not_responding() && readback_matches_image();
}

// A block that already equals the image keeps its contents and is spared an erase (/C).
Outcome flash_block(void) {
    if (chosen.changed_only) {
        bool equal = block_equals_image();
        if (ec_not_responding()) {
            return EC_SILENT;
        }
        mark_read(block_index);
        if (equal) {
            mark_untouched(block_index);
            return DONE;
        }
    }
    note_block_changed(block_index);
    return write_current_block();
}

Outcome write_blocks(void) {
    for (block_index = 0;; ++block_index) {
        bool more = false;
        Outcome read = read_image_block(&more);
        if (read != DONE || !more) {
            return read;
        }
        // The file grew since its size was taken: a block past the backup could not be put back.
        if (chosen.backup && block_index == static_cast<int16_t>(backed_up_blocks)) {
            return READ_ERROR;
        }
        Outcome end = flash_block();
        if (end != DONE) {
            return end;
        }
        park_cursor();
    }
}

// The final pass reads the untouched blocks of /C as well: a later block that was written may
// have wrapped onto one of them, and only a read shows it.
Outcome write_image(void) {
    Outcome end = write_blocks();
    if (end == DONE) {
        end = final_pass(ExpectedBlocks{image_file_from_start, read_next_image_block, true});
    }
    return end;
}

// The stop rule writes whole blocks only; say so when that leaves part of the file behind.
void warn_unwritten_bytes(void) {
    uint32_t unwritten = bytes_past_blocks(image_bytes, block_index);
    if (unwritten > 0) {
        stdout_print(BYTES_NOT_WRITTEN, static_cast<unsigned long>(unwritten));
    }
}

// A failed flash with a backup puts back what it changed before the EC leaves flash-update mode.
// A silent EC cannot be told anything, and a flash that erased nothing changed nothing.
int fail_flash(Outcome end) {
    int16_t failed_block = block_index;
    if (!chosen.backup || end == EC_SILENT || !any_block_changed()) {
        print_failure(end, failed_block);
        return EXIT_FLASH_FAILED;
    }
    bool restored = restore_changed_blocks();
    print_failure(end, failed_block);
    stdout_print(restored ? RESTORED : NOT_RESTORED, output_file_name());
    return restored ? EXIT_RESTORED : EXIT_FLASH_FAILED;
}

int flash_body(void) {
    if (ec_not_responding()) {
        print_failure(EC_SILENT, block_index);
        return EXIT_FLASH_FAILED;
    }
    // Every block, before the first erase: a backup that fails changes nothing.
    if (backup_in_flash_session) {
        Outcome backup = back_up_blocks(backed_up_blocks);
        if (backup != DONE) {
            print_failure(backup, block_index);
            return EXIT_FLASH_FAILED;
        }
    }
    Outcome end = write_image();
    if (end != DONE) {
        return fail_flash(end);
    }
    stdout_print(FLASH_OK);
    warn_unwritten_bytes();
    return EXIT_DONE;
}

void draw_flash_rows(void) {
    if (chosen.backup || chosen.changed_only) {
        draw_read_label();
    }
    draw_labels();
}

// The flash's session after the backup's: its rows are on the screen.
void rows_drawn_already(void) {}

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

Outcome write_current_block(void) {
    mark_erase(block_index);
    ec_flash_erase_block(current_block_number());
    if (ec_not_responding()) {
        return EC_SILENT;
    }
    mark_program(block_index);
    if (!block_has_data()) {
        mark_verified(block_index);
        return DONE;
    }
    return write_block_with_data();
}

int run_flash_sequence(Stream image, const char *image_name, uint32_t image_size,
                       FlashChoices choices) {
    image_bytes = image_size;
    chosen = choices;
    backed_up_blocks = image_blocks(image_size);
    backup_in_flash_session = chosen.backup && file_access_while_keyboard_disabled();
    void (*draw_rows)(void) = draw_flash_rows;
    if (chosen.backup && !backup_in_flash_session) {
        int status = run_backup_session(backed_up_blocks, draw_flash_rows);
        if (status != EXIT_DONE) {
            file_close(image);
            return status;
        }
        draw_rows = rows_drawn_already;
    }
    image_file_take(image, image_name);
    return run_in_ec_session(FormFrame{draw_rows, true, flash_body});
}

void reset_flash_sequence_state(void) {
    image_bytes = 0;
    chosen = FlashChoices{false, false};
    backed_up_blocks = 0;
    backup_in_flash_session = false;
}
