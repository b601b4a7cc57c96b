// Where a handler of the program that DOS calls (critical error, Ctrl-C) returns to: a stub in
// DOS's own segment whose interrupt brings the rig back, so the rig can finish the DOS call as
// DOS would.
#ifndef MORVI_VPC_RIG_STUBS_H
#define MORVI_VPC_RIG_STUBS_H

#include <cstdint>

#include "vpc/access_map.h"
#include "vpc/guest.h"

namespace vpc {

constexpr uint16_t RIG_STUB_SEGMENT = 0x0070;
constexpr uint16_t CRITICAL_ERROR_STUB_OFFSET = 0x0300;
constexpr uint16_t CTRL_C_STUB_OFFSET = 0x0310;
constexpr uint8_t RIG_RETURN_INTERRUPT = 0xFE;
constexpr uint16_t STUB_SIZE = 2; // INT RIG_RETURN_INTERRUPT

// Writes "INT RIG_RETURN_INTERRUPT" at RIG_STUB_SEGMENT:offset; only there may the program run.
inline void install_stub(Guest &guest, AccessMap &access, uint16_t offset) {
    const uint32_t stub = linear(RIG_STUB_SEGMENT, offset);
    const uint8_t code[STUB_SIZE] = {0xCD, RIG_RETURN_INTERRUPT};
    guest.write(stub, code, sizeof code);
    access.set(stub, sizeof code, ACCESS_EXECUTE);
}

// True when the guest just ran the stub at offset.
inline bool at_stub_return(const Guest &guest, uint32_t number, uint16_t offset) {
    return number == RIG_RETURN_INTERRUPT && guest.reg(UC_X86_REG_CS) == RIG_STUB_SEGMENT &&
           guest.reg(UC_X86_REG_IP) == offset + STUB_SIZE;
}

} // namespace vpc

#endif
