#include "driver/flash_sequence.h"

#include "controller/ec_flash.h"
#include "controller/handshake.h"
#include "driver/backup_session.h"
#include "driver/block_write.h"
#include "driver/ec_session.h"
#include "driver/failure_lines.h"
#include "driver/final_pass.h"
#include "driver/image_file.h"
#include "driver/messages.h"
#include "driver/network_run.h"
#include "driver/outcome.h"
#include "driver/progress_screen.h"
#include "driver/restore.h"
#include "driver/run_lines.h"
#include "driver/run_record.h"

namespace {

// One read that equals the image is the proof a plain flash accepts from its own read-back; a
// fault would have to give back exactly the image. A block that reads otherwise is written, and
// its own verify is the proof.
bool block_equals_image(const RunState &run) {
    const BlockBuffers &buffers = run.buffers;
    return ec_flash_read_block(request_block(run.block), buffers.readback_a, buffers.readback_b) &&
           readback_matches_image(buffers);
}

// A block that already equals the image keeps its contents and is spared an erase (/C).
Outcome flash_block(RunState &run) {
    if (run.plan.changed_only) {
        bool equal = block_equals_image(run);
        if (ec_not_responding()) {
            return EC_SILENT;
        }
        mark_read(run.block);
        if (equal) {
            mark_untouched(run.block);
            record_block(run.record, run.block, RECORD_UNTOUCHED, 0);
            return DONE;
        }
    }
    note_block_changed(run.changed, run.block);
    uint16_t failed_attempts = 0;
    Outcome end = write_block(run.buffers, run.block, &failed_attempts);
    if (end == DONE) {
        BlockRecord written = block_has_data(run.buffers) ? RECORD_WRITTEN : RECORD_BLANK;
        record_block(run.record, run.block, written, failed_attempts + 1u);
    }
    return end;
}

Outcome flash_next_block(RunState &run, void *) {
    // The file grew since its size was taken: a block past the backup could not be put back.
    if (run.plan.backup && run.block == static_cast<int16_t>(run.plan.blocks_to_copy)) {
        return READ_ERROR;
    }
    Outcome end = flash_block(run);
    if (end == DONE) {
        park_cursor();
    }
    return end;
}

// The final pass reads the untouched blocks of /C as well: a later block that was written may
// have wrapped onto one of them, and only a read shows it.
Outcome write_image(RunState &run) {
    Outcome end = for_each_image_block(run, flash_next_block, nullptr);
    if (end == DONE) {
        end = final_pass(
            run, ExpectedBlocks{run.image.stream, read_next_image_block, true, &run.image.sums});
    }
    return end;
}

// The stop rule writes whole blocks only; say so when that leaves part of the file behind.
void warn_unwritten_bytes(const RunState &run) {
    uint32_t unwritten = bytes_past_blocks(run.image.size, run.blocks_taken);
    if (unwritten > 0) {
        run_note(BYTES_NOT_WRITTEN, static_cast<unsigned long>(unwritten));
    }
}

// A failed flash with a backup puts back what it changed before the EC leaves flash-update mode.
// A silent EC cannot be told anything, and a flash that erased nothing changed nothing.
int fail_flash(RunState &run, Outcome end) {
    record_failure(run, end);
    const bool erased = last_changed_block(run.changed) != NO_BLOCK;
    // Found before anything was erased, a changed image leaves the flash as it was.
    if (end == IMAGE_CHANGED && !erased) {
        print_failure(run, end);
        return EXIT_NOTHING_SENT;
    }
    if (!run.plan.backup || end == EC_SILENT || !erased) {
        print_failure(run, end);
        return EXIT_FLASH_FAILED;
    }
    bool restored = restore_changed_blocks(run);
    print_failure(run, end);
    run_line(restored ? RESTORED : NOT_RESTORED, run.output.name);
    return restored ? EXIT_RESTORED : EXIT_FLASH_FAILED;
}

void log_write_failed(RunState &run) {
    park_cursor();
    if (!transfer_failure_told(run.record.log_name)) {
        run_line(LOG_WRITE_ERROR, run.record.log_name);
    }
}

int flash_body(RunState &run) {
    // Every block, before the first erase: a backup that fails changes nothing.
    if (run.plan.backup && run.plan.backup_in_flash_session) {
        Outcome backup = run.plan.backup_taken_before ? DONE : back_up_blocks(run);
        if (backup != DONE) {
            record_failure(run, backup);
            print_failure(run, backup);
            return EXIT_FLASH_FAILED;
        }
        // A record that does not name the backup would lose it after a power cut.
        if (!record_backup(run)) {
            log_write_failed(run);
            return EXIT_FLASH_FAILED;
        }
    }
    Outcome end = write_image(run);
    if (end != DONE) {
        return fail_flash(run, end);
    }
    run_line(FLASH_OK);
    warn_unwritten_bytes(run);
    return EXIT_DONE;
}

// The Read row is drawn for every form that reads blocks before it writes them.
bool reads_first(const RunPlan &plan) {
    return (plan.backup && !plan.backup_taken_before) || plan.changed_only;
}

void draw_flash_rows(void) {
    draw_labels();
}

void draw_reading_flash_rows(void) {
    draw_read_label();
    draw_labels();
}

// The flash's session after the backup's: its rows are on the screen.
void rows_drawn_already(void) {}

} // namespace

int run_flash_sequence(RunState &run) {
    run.plan.blocks_to_copy = image_blocks(run.image.size);
    run.plan.backup_in_flash_session = file_access_while_keyboard_disabled();
    void (*draw_rows)(void) = reads_first(run.plan) ? draw_reading_flash_rows : draw_flash_rows;
    if (run.plan.backup && !run.plan.backup_in_flash_session) {
        int status = EXIT_DONE;
        if (run.plan.backup_taken_before) {
            // No session of its own: the backup line goes after this run's head, and the
            // flash's session draws the rows.
            if (!record_head(run)) {
                return EXIT_NOTHING_SENT;
            }
        } else {
            status = run_backup_session(run, draw_rows);
            draw_rows = rows_drawn_already;
        }
        if (status == EXIT_DONE && !record_backup(run)) {
            log_write_failed(run);
            status = EXIT_NOTHING_SENT;
        }
        if (status != EXIT_DONE) {
            return status;
        }
    }
    // Over the network the head goes first, then the note: a note not done always has a record
    // on the server that says what happened.
    if (network_mode()) {
        Sha256Digest image = {};
        record_image_digest(run.record, &image);
        if (!record_head(run) || !machine_note_begin(run, image)) {
            return EXIT_NOTHING_SENT;
        }
    }
    return run_in_ec_session(run, FormFrame{draw_rows, true, flash_body});
}
