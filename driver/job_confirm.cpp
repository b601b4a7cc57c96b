#include "driver/job_confirm.h"

#include "driver/image_file.h"
#include "driver/messages.h"
#include "driver/progress_screen.h"
#include "platform/platform.h"

namespace {

const uint16_t COUNTDOWN_SECONDS = 10;
const uint32_t MS_PER_SECOND = 1000;
// The summary's lines, each wrapped onto two rows at most on a 40-column screen.
const uint8_t SUMMARY_ROWS_MOST = 12;

// The screen's "\n" only moves down a row.
void line_start(void) {
    console_write(LINE_START);
}

// On the screen, not standard output: the question is for the one at the keyboard, and a
// redirected output would hide it while the tool waits.
void print_summary(const RunState &run, const char *image_name, uint32_t image_size,
                   const char *backup_name) {
    console_write(SUMMARY_IMAGE, image_name, static_cast<unsigned long>(image_size));
    line_start();
    print_machine_line(run.machine, console_write);
    line_start();
    unsigned long blocks = image_blocks(image_size);
    console_write(run.job->changed_only ? SUMMARY_BLOCKS_CHANGED_ONLY : SUMMARY_BLOCKS, blocks);
    line_start();
    if (backup_name != nullptr) {
        console_write(SUMMARY_BACKUP, backup_name);
    } else {
        console_write(SUMMARY_NO_BACKUP);
    }
    line_start();
}

// The summary sits where the rows are drawn: blanked, so that none of it shows through them.
void summary_cleared(void) {
    for (uint8_t row = READ_ROW; row < READ_ROW + SUMMARY_ROWS_MOST; ++row) {
        console_goto(1, row);
        for (uint16_t column = 1; column <= console_columns(); ++column) {
            console_write(" ");
        }
    }
    console_goto(1, READ_ROW);
}

bool cancelled(void) {
    stdout_print(CANCELLED);
    return false;
}

} // namespace

bool job_confirmed(const RunState &run, const char *image_name, uint32_t image_size,
                   const char *backup_name) {
    print_summary(run, image_name, image_size, backup_name);
    keyboard_keys_discard();
    console_write(CONFIRM_PROMPT);
    line_start();
    if (key_wait(KEY_WAIT_FOREVER) != KEY_ENTER) {
        return cancelled();
    }
    summary_cleared();
    return true;
}

bool job_countdown_passed(const RunState &run, const char *image_name, uint32_t image_size,
                          const char *backup_name) {
    print_summary(run, image_name, image_size, backup_name);
    keyboard_keys_discard();
    console_write(COUNTDOWN_START);
    for (uint16_t left = COUNTDOWN_SECONDS; left > 0; --left) {
        console_write(COUNTDOWN_SECOND, static_cast<unsigned long>(left));
        if (key_wait(MS_PER_SECOND) != KEY_NONE) {
            console_write(LINE_END);
            line_start();
            return cancelled();
        }
    }
    console_write(LINE_END);
    line_start();
    summary_cleared();
    return true;
}
