#include "driver/restore.h"

#include "controller/handshake.h"
#include "driver/blocks.h"
#include "driver/final_pass.h"
#include "driver/flash_sequence.h"
#include "driver/output_file.h"
#include "driver/progress_screen.h"
#include "platform/platform.h"

namespace {

const uint16_t BITS_PER_BYTE = 8;

uint8_t changed_blocks[MAX_BLOCKS / BITS_PER_BYTE];

uint8_t block_bit(int16_t block) {
    return static_cast<uint8_t>(1u << (static_cast<uint16_t>(block) % BITS_PER_BYTE));
}

// The backup holds whole blocks; anything short of one is no backup to write back.
bool read_backup_block(Stream backup) {
    fill_buffers();
    uint16_t items_a = file_read_items(image_buffer_a, IMAGE_ITEM_SIZE, ITEMS_PER_HALF, backup);
    uint16_t items_b = file_read_items(image_buffer_b, IMAGE_ITEM_SIZE, ITEMS_PER_HALF, backup);
    return !file_read_failed(backup) && items_a == ITEMS_PER_HALF && items_b == ITEMS_PER_HALF;
}

// The final pass reads the backup once more from its start, in order, as the write-back did.
Stream backup_file;

bool backup_from_start(void) {
    return file_rewind(backup_file);
}

bool next_backup_block(void) {
    return read_backup_block(backup_file);
}

} // namespace

void note_block_changed(int16_t block) {
    changed_blocks[static_cast<uint16_t>(block) / BITS_PER_BYTE] |= block_bit(block);
}

bool block_changed(int16_t block) {
    return (changed_blocks[static_cast<uint16_t>(block) / BITS_PER_BYTE] & block_bit(block)) != 0;
}

bool any_block_changed(void) {
    return last_changed_block() >= 0;
}

int16_t last_changed_block(void) {
    for (int16_t block = MAX_BLOCKS - 1; block >= 0; --block) {
        if (block_changed(block)) {
            return block;
        }
    }
    return -1;
}

bool restore_changed_blocks(void) {
    Stream backup = file_open_read(output_file_name());
    if (backup == nullptr) {
        return false;
    }
    bool restored = true;
    int16_t last = last_changed_block();
    for (block_index = 0; block_index <= last && !ec_not_responding(); ++block_index) {
        if (!read_backup_block(backup)) {
            restored = false;
            break;
        }
        if (block_changed(block_index)) {
            restored = write_current_block() == DONE && restored;
            park_cursor();
        }
    }
    // Each block written back holds what its place held before the run, so a later one that
    // wraps onto it puts back the same bytes: the pass looks for an erase that did not take.
    // Blocks left untouched (/C) were not written back and are not read.
    if (restored && !ec_not_responding()) {
        backup_file = backup;
        restored = final_pass(ExpectedBlocks{backup_from_start, next_backup_block, false}) == DONE;
        backup_file = nullptr;
    }
    file_close(backup);
    return restored && !ec_not_responding();
}

void reset_restore_state(void) {
    for (uint8_t &bits : changed_blocks) {
        bits = 0;
    }
    backup_file = nullptr;
}
