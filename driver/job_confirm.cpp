#include "driver/job_confirm.h"

#include "driver/image_file.h"
#include "driver/messages.h"
#include "driver/progress_screen.h"
#include "driver/run_lines.h"
#include "platform/platform.h"

namespace {

const uint16_t COUNTDOWN_SECONDS = 10;
const uint32_t MS_PER_SECOND = 1000;
// The summary's lines (the two on the runs before, image, machine, blocks, backup, the serial's,
// the question), each wrapped onto two rows at most on a 40-column screen.
const uint8_t SUMMARY_ROWS_MOST = 16;

// The screen's "\n" only moves down a row.
void line_start(void) {
    console_write(LINE_START);
}

// On the screen, not standard output: the question is for the one at the keyboard, and a
// redirected output would hide it while the tool waits.
void print_summary(const JobSummary &summary, const RunMachine &machine, bool changed_only) {
    // Where summary_cleared blanks it, also when standard output went to a file and the lines
    // before it did not reach the screen.
    console_goto(1, READ_ROW);
    if (summary.did_not_end_at != nullptr) {
        console_write(RUN_DID_NOT_END, summary.did_not_end_at);
        line_start();
    }
    if (summary.flashed_at != nullptr) {
        console_write(FLASHED_BEFORE, summary.flashed_at);
        line_start();
    }
    console_write(SUMMARY_IMAGE, summary.image_name,
                  static_cast<unsigned long>(summary.image_size));
    line_start();
    print_machine_line(machine, console_write);
    line_start();
    unsigned long blocks = image_blocks(summary.image_size);
    console_write(changed_only ? SUMMARY_BLOCKS_CHANGED_ONLY : SUMMARY_BLOCKS, blocks);
    line_start();
    if (summary.backup_name == nullptr) {
        console_write(SUMMARY_NO_BACKUP);
    } else {
        console_write(summary.backup_taken_before ? SUMMARY_BACKUP_BEFORE : SUMMARY_BACKUP,
                      summary.backup_name);
    }
    line_start();
    if (summary.no_serial_backup != nullptr) {
        console_write(NO_SERIAL_NUMBER, summary.no_serial_backup);
        line_start();
    }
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
    run_line(CANCELLED);
    return false;
}

} // namespace

bool job_confirmed(const JobSummary &summary, const RunMachine &machine, bool changed_only) {
    print_summary(summary, machine, changed_only);
    keyboard_keys_discard();
    console_write(CONFIRM_PROMPT);
    line_start();
    // The Enter that picked the stick in a boot menu, or a key held down, answers nothing.
    for (;;) {
        const KeyPressed key = key_wait(KEY_WAIT_FOREVER);
        if (key == KEY_YES) {
            break;
        }
        if (key == KEY_ESCAPE || key == KEY_NO) {
            return cancelled();
        }
    }
    summary_cleared();
    return true;
}

bool job_countdown_passed(const JobSummary &summary, const RunMachine &machine, bool changed_only) {
    print_summary(summary, machine, changed_only);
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
