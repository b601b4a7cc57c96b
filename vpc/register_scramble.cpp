/*
 * Overwrites the register parts a service need not preserve with draws from one seeded generator,
 * so each value depends on the number of draws before it.
 */
#include "vpc/register_scramble.h"

namespace vpc {

namespace {

constexpr uc_x86_reg WIDE_REGISTERS[] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX,
                                         UC_X86_REG_EDX, UC_X86_REG_ESI, UC_X86_REG_EDI,
                                         UC_X86_REG_EBP};
constexpr uc_x86_reg SPARE_SEGMENTS[] = {UC_X86_REG_FS, UC_X86_REG_GS};
constexpr uint32_t LOW_HALF = 0xFFFF;

} // namespace

RegisterScramble::RegisterScramble(Guest &guest) : guest_(guest) {}

void RegisterScramble::apply() {
    for (const uc_x86_reg id : WIDE_REGISTERS) {
        // A draw of ABCDh turns EAX 12345678h into ABCD5678h.
        guest_.set_reg32(id, uint32_t(next()) << 16 | (guest_.reg32(id) & LOW_HALF));
    }
    for (const uc_x86_reg id : SPARE_SEGMENTS) {
        guest_.set_reg(id, next());
    }
}

} // namespace vpc
