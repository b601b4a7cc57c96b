#include "vpc/dos_version.h"

#include <cstdio>
#include <string>

namespace vpc {

namespace {

constexpr uint8_t SUBFUNCTION_TRUE_VERSION = 0x06;
constexpr uint8_t FIRST_MAJOR_WITH_TRUE_VERSION = 5;
// What DOS gives in AL for an AH=33h subfunction it does not know.
constexpr uint8_t UNKNOWN_SUBFUNCTION = 0xFF;
constexpr uint8_t OEM_IBM = 0x00;
// The DOS box of Windows NT reports 5.00 and gives itself away by its true version, 5.50.
constexpr uint8_t NT_MAJOR = 5;
constexpr uint8_t NT_REPORTED_MINOR = 0;
constexpr uint8_t NT_TRUE_MINOR = 50;

} // namespace

void dos_get_version(Guest &guest, const RigSettings &settings) {
    guest.set_reg8(UC_X86_REG_AL, settings.nt_dos_box ? NT_MAJOR : settings.dos_major);
    guest.set_reg8(UC_X86_REG_AH, settings.nt_dos_box ? NT_REPORTED_MINOR : settings.dos_minor);
    guest.set_reg8(UC_X86_REG_BH, OEM_IBM);
    guest.set_reg8(UC_X86_REG_BL, 0);
    guest.set_reg(UC_X86_REG_CX, 0);
}

void dos_break_and_version(Guest &guest, const RigSettings &settings) {
    const uint8_t subfunction = guest.reg8(UC_X86_REG_AL);
    if (subfunction != SUBFUNCTION_TRUE_VERSION) {
        char text[4];
        std::snprintf(text, sizeof text, "%02X", subfunction);
        guest.fault(std::string("INT 21h AH=33h AL=") + text + "h is not modelled (called at " +
                    guest.where() + ")");
        return;
    }
    if (settings.nt_dos_box) {
        guest.set_reg8(UC_X86_REG_BL, NT_MAJOR);
        guest.set_reg8(UC_X86_REG_BH, NT_TRUE_MINOR);
    } else if (settings.dos_major < FIRST_MAJOR_WITH_TRUE_VERSION) {
        guest.set_reg8(UC_X86_REG_AL, UNKNOWN_SUBFUNCTION);
        return;
    } else {
        guest.set_reg8(UC_X86_REG_BL, settings.dos_major);
        guest.set_reg8(UC_X86_REG_BH, settings.dos_minor);
    }
    guest.set_reg(UC_X86_REG_DX, 0); // revision 0; DOS neither in ROM nor in the HMA
}

} // namespace vpc
