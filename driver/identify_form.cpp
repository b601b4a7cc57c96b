#include "driver/identify_form.h"

#include "controller/controller_state.h"
#include "driver/ec_session.h"
#include "driver/flash_makers.h"
#include "driver/machine.h"
#include "driver/messages.h"
#include "driver/network_run.h"
#include "driver/outcome.h"
#include "driver/run_lines.h"
#include "platform/platform.h"

namespace {

// No progress rows: the lines follow the start-up lines.
int identify_body(RunState &run) {
    const uint8_t flash_id = controller_state.flash_id;
    run_line(FLASH_ID_LINE, static_cast<unsigned int>(flash_id), flash_maker_name(flash_id));
    print_machine_line(run.machine, run_line);
    print_last_flash(run_line);
    run_line(POWER_LINE);
    return EXIT_DONE;
}

} // namespace

int run_identify(RunState &run) {
    return run_in_ec_session(run, FormFrame{nullptr, false, identify_body});
}
