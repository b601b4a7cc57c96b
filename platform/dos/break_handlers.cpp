// Installs the Ctrl-C, Ctrl-Break and critical-error handlers for the whole run and puts the
// vectors found at start back before the program ends.
// References: Ralf Brown's Interrupt List, INT 21h functions 25h and 35h.
#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_program.h"

extern "C" void ctrl_c_handler(void);
extern "C" void ctrl_break_handler(void);
extern "C" void critical_error_handler(void);

namespace {

const uint8_t CTRL_BREAK_VECTOR = 0x1B;
const uint8_t CTRL_C_VECTOR = 0x23;
const uint8_t CRITICAL_ERROR_VECTOR = 0x24;

struct Guard {
    uint8_t vector;
    void (*handler)(void);
};

const Guard GUARDS[] = {
    {CTRL_C_VECTOR, ctrl_c_handler},
    {CTRL_BREAK_VECTOR, ctrl_break_handler},
    {CRITICAL_ERROR_VECTOR, critical_error_handler},
};
const unsigned GUARD_COUNT = sizeof(GUARDS) / sizeof(GUARDS[0]);

FarPointer saved_vectors[GUARD_COUNT];

uint16_t program_segment(void) {
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

uint16_t near_offset(void (*function)(void)) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(function));
}

} // namespace

void break_handlers_install(void) {
    for (unsigned i = 0; i < GUARD_COUNT; ++i) {
        saved_vectors[i] = dos_get_vector(GUARDS[i].vector);
        dos_set_vector(GUARDS[i].vector,
                       FarPointer{program_segment(), near_offset(GUARDS[i].handler)});
    }
}

void break_handlers_restore(void) {
    for (unsigned i = 0; i < GUARD_COUNT; ++i) {
        dos_set_vector(GUARDS[i].vector, saved_vectors[i]);
    }
}
