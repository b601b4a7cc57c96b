// What runs between the start-up code and the exit to DOS: the platform is set up before the
// entry point, and everything it changed is put back after it, on every path.
#include "driver/morvi_main.h"
#include "platform/dos/dos_program.h"
#include "platform/dos/text_screen.h"

#include <stddef.h>
#include <stdint.h>

// startup.S passes the PSP segment in one 32-bit stack slot above a 32-bit return address and
// takes the status from EAX; these are the sizes it relies on.
static_assert(sizeof(int) == 4, "the exit status comes back in EAX");
static_assert(sizeof(void *) == 4 && sizeof(size_t) == 4, "near pointers are 32-bit offsets");
static_assert(sizeof(long) == 4, "no 64-bit arithmetic on the 386");
static_assert(sizeof(uint16_t) == 2, "segments and ports are 16-bit");

namespace {

ArgumentList arguments;

} // namespace

// The DOS and Windows checks come first: nothing has touched the screen, the machine or a
// vector yet, so a refusal only has its line to write.
extern "C" int dos_program(uint16_t psp_segment) {
    standard_output_start();
    if (!system_checks_pass()) {
        standard_output_flush();
        return EXIT_NOTHING_SENT;
    }
    program_memory_shrink(psp_segment);
    break_handlers_install();
    text_screen_start();
    pit_clock_start();
    command_tail_split(psp_segment, &arguments);
    int status = morvi_main(arguments.count, arguments.values);
    standard_output_flush();
    open_files_close();
    break_handlers_restore();
    return status;
}
