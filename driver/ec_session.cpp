#include "driver/ec_session.h"

#include "controller/controller_state.h"
#include "controller/ec_flash.h"
#include "controller/handshake.h"
#include "controller/kbc.h"
#include "controller/kbc_drain.h"
#include "controller/kbc_interrupts.h"
#include "driver/image_file.h"
#include "driver/messages.h"
#include "driver/outcome.h"
#include "driver/output_file.h"
#include "driver/progress_screen.h"
#include "driver/run_lines.h"
#include "driver/run_record.h"
#include "platform/platform.h"

namespace {

// The image is its opener's to close; the file the run writes is deleted unless complete.
void release_files_and_buffers(RunState &run) {
    output_file_abandon(run.output);
    free_buffers(run.buffers);
}

// From just before 0xAD on, the BIOS's keyboard and mouse handlers cannot send 0xAE behind our
// back; a key typed ahead is dropped, so DOS finds none to wait on (^S) while the keyboard is off.
bool disable_keyboard(void) {
    keyboard_window_open();
    kbc_interrupts_mask();
    kbc_write_command(KBC_DISABLE_KEYBOARD);
    if (kbc_command_lost()) {
        kbc_interrupts_restore();
        keyboard_window_close();
        return false;
    }
    keyboard_buffer_flush();
    return true;
}

// What was typed during the flash arrives once 0xAE is taken; it is dropped while the BIOS's
// handlers are still kept away, and what the BIOS or the firmware took of it before goes after.
// An 8042 that never took 0xAE sends nothing, and gets nothing more.
bool enable_keyboard(void) {
    kbc_write_command(KBC_ENABLE_KEYBOARD);
    const bool enabled = !kbc_command_lost();
    if (enabled) {
        kbc_drain_output();
    }
    kbc_interrupts_restore();
    keyboard_window_close();
    if (enabled) {
        keyboard_keys_discard();
    }
    return enabled;
}

// Leaves the EC and the keyboard as they were found; the EC is told nothing once it is silent.
int teardown(RunState &run, int status) {
    release_files_and_buffers(run);
    if (!ec_not_responding()) {
        ec_flash_leave();
        // Exit 0 would claim that the EC was told to leave flash-update mode.
        if (ec_not_responding()) {
            run_line(EC_DOES_NOT_RESPOND);
            status = EXIT_FLASH_FAILED;
        }
    }
    delay_ms(TEARDOWN_DELAY_MS);
    if (!enable_keyboard()) {
        run_line(KBC_DOES_NOT_RESPOND);
        return EXIT_FLASH_FAILED;
    }
    return status;
}

// Below the rows where the form draws any, else on the next line.
void print_session_line(const FormFrame &frame, const char *line) {
    if (frame.draw_rows != nullptr) {
        park_cursor();
    }
    run_line(line);
}

} // namespace

int run_in_ec_session(RunState &run, const FormFrame &frame) {
    // The first session's: a log that cannot be written is found before anything is sent.
    if (!record_head(run)) {
        release_files_and_buffers(run);
        return EXIT_NOTHING_SENT;
    }
    run_lines_hold();
    if (frame.draw_rows != nullptr) {
        frame.draw_rows();
    }
    if (frame.needs_buffers && !allocate_buffers(run.buffers)) {
        park_cursor();
        run_line(NOT_ENOUGH_MEMORY);
        release_files_and_buffers(run);
        return EXIT_NOTHING_SENT;
    }
    delay_ms(SETUP_DELAY_MS);
    if (!disable_keyboard()) {
        print_session_line(frame, KBC_DOES_NOT_RESPOND);
        release_files_and_buffers(run);
        return EXIT_NOTHING_SENT;
    }
    ec_flash_enter();
    ec_flash_read_id();
    // No form can do anything with an EC that does not even give its identity.
    if (ec_not_responding()) {
        print_session_line(frame, EC_DOES_NOT_RESPOND);
        return teardown(run, EXIT_FLASH_FAILED);
    }
    // Another EC than the job's is told to leave before it is asked anything else.
    if (run.plan.check_flash_id && controller_state.flash_id != run.plan.flash_id) {
        if (frame.draw_rows != nullptr) {
            park_cursor();
        }
        run_line(FLASH_ID_NOT_THE_JOBS, static_cast<unsigned int>(controller_state.flash_id),
                 static_cast<unsigned int>(run.plan.flash_id));
        return teardown(run, EXIT_NOT_THE_JOBS_EC);
    }
    return teardown(run, frame.body(run));
}
