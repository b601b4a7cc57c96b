#include "driver/read_form.h"

#include "driver/ec_session.h"
#include "driver/failure_lines.h"
#include "driver/flash_copy.h"
#include "driver/messages.h"
#include "driver/outcome.h"
#include "driver/output_file.h"
#include "driver/progress_screen.h"
#include "driver/run_lines.h"
#include "driver/run_record.h"

namespace {

int read_body(RunState &run) {
    Outcome end = copy_flash_to_file(run, run.plan.blocks_to_copy);
    if (end == DONE && !output_file_complete(run.output)) {
        end = WRITE_ERROR;
    }
    if (end != DONE) {
        record_failure(run, end);
        print_failure(run, end);
        return EXIT_FLASH_FAILED;
    }
    if (!run.output.waiting) {
        run_line(READ_OK);
    }
    return EXIT_DONE;
}

} // namespace

// "read ok" only once the copy is on the disk: where it waits for the keyboard to work again,
// after the session.
int run_read(RunState &run) {
    int status = run_in_ec_session(run, FormFrame{draw_read_label, true, read_body});
    if (!run.output.waiting) {
        return status;
    }
    if (!output_file_finish(run.output)) {
        print_failure(run, WRITE_ERROR);
        return EXIT_FLASH_FAILED;
    }
    if (status == EXIT_DONE) {
        run_line(READ_OK);
    }
    return status;
}
