/*
 * Answers one query from the settings alone and turns any other call into a guest fault that names
 * AX and the place of the call.
 */
#include "vpc/multiplex.h"

#include <cstdio>
#include <string>

namespace vpc {

namespace {

constexpr uint16_t WINDOWS_ENHANCED_MODE_CHECK = 0x1600;
constexpr uint8_t NO_WINDOWS = 0x00;
constexpr uint8_t WINDOWS_MAJOR = 3;
constexpr uint8_t WINDOWS_MINOR = 10;

} // namespace

void multiplex_interrupt(Guest &guest, const RigSettings &settings) {
    const uint16_t function = guest.reg(UC_X86_REG_AX);
    if (function != WINDOWS_ENHANCED_MODE_CHECK) {
        char text[8];
        std::snprintf(text, sizeof text, "%04X", function);
        guest.fault(std::string("INT 2Fh AX=") + text + "h is not modelled (called at " +
                    guest.where() + ")");
        return;
    }
    if (settings.windows) {
        // The major version goes in AL and the minor in AH, so AX reads 0A03h for 3.10.
        guest.set_reg8(UC_X86_REG_AL, WINDOWS_MAJOR);
        guest.set_reg8(UC_X86_REG_AH, WINDOWS_MINOR);
    } else {
        // AH keeps its 16h, so AX comes back as 1600h.
        guest.set_reg8(UC_X86_REG_AL, NO_WINDOWS);
    }
}

} // namespace vpc
