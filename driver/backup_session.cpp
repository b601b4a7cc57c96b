/*
 * Copies flash blocks to the output file, inside a session that is already open or in one of its
 * own. In the latter, the session calls backup_body, which reports its own failure, and the file
 * is finished only after the session returns.
 */
#include "driver/backup_session.h"

#include "driver/ec_session.h"
#include "driver/failure_lines.h"
#include "driver/flash_copy.h"
#include "driver/outcome.h"
#include "driver/output_file.h"
#include "driver/run_record.h"

namespace {

int backup_body(RunState &run) {
    Outcome end = back_up_blocks(run);
    if (end != DONE) {
        record_failure(run, end);
        print_failure(run, end);
        return EXIT_FLASH_FAILED;
    }
    return EXIT_DONE;
}

} // namespace

Outcome back_up_blocks(RunState &run) {
    Outcome end = copy_flash_to_file(run, run.plan.blocks_to_copy);
    if (end == DONE && !output_file_complete(run.output)) {
        return WRITE_ERROR;
    }
    return end;
}

int run_backup_session(RunState &run, void (*draw_rows)(void)) {
    int status = run_in_ec_session(run, FormFrame{draw_rows, true, backup_body});
    // A whole backup is kept even when the session then failed to end well.
    if (run.output.waiting && !output_file_finish(run.output)) {
        print_failure(run, WRITE_ERROR);
        // An earlier failure keeps its status; only EXIT_DONE is replaced, so that the flash does
        // not follow.
        return status == EXIT_DONE ? EXIT_NOTHING_SENT : status;
    }
    return status;
}
