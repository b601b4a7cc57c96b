#include "driver/identify_form.h"

#include "controller/ec_flash.h"
#include "controller/handshake.h"
#include "driver/ec_session.h"
#include "driver/flash_makers.h"
#include "driver/messages.h"
#include "driver/morvi_main.h"
#include "platform/platform.h"

namespace {

// No progress rows: the lines follow the start-up lines.
int identify_body(void) {
    if (ec_not_responding()) {
        stdout_print(EC_DOES_NOT_RESPOND);
        return EXIT_FLASH_FAILED;
    }
    stdout_print(FLASH_ID_LINE, static_cast<unsigned int>(flash_id), flash_maker_name(flash_id));
    stdout_print(POWER_LINE);
    return EXIT_DONE;
}

} // namespace

int run_identify(void) {
    return run_in_ec_session(FormFrame{nullptr, false, identify_body});
}
