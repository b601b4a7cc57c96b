#include "vpc/memory_watch.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace vpc {

namespace {

constexpr uint8_t OPCODE_RETF = 0xCB;
constexpr uint8_t OPCODE_RETF_IMMEDIATE = 0xCA;
constexpr int WORD = 2;

} // namespace

MemoryWatch::MemoryWatch(Guest &guest, const AccessMap &access) : guest_(guest), access_(access) {
    uc_hook access_hook = 0;
    uc_hook unmapped_hook = 0;
    if (uc_hook_add(guest.engine(), &access_hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                    reinterpret_cast<void *>(&on_access), this, 1, 0) != UC_ERR_OK ||
        uc_hook_add(guest.engine(), &unmapped_hook, UC_HOOK_MEM_UNMAPPED,
                    reinterpret_cast<void *>(&on_unmapped), this, 1, 0) != UC_ERR_OK) {
        throw std::runtime_error("cannot hook memory accesses");
    }
}

// EIP holds the instruction's linear address here (see mend_far_return).
std::string MemoryWatch::where() const {
    const uint16_t cs = guest_.reg(UC_X86_REG_CS);
    const uint32_t ip = (guest_.reg32(UC_X86_REG_EIP) - linear(cs, 0)) & 0xFFFF;
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", cs, ip);
    return text;
}

void MemoryWatch::refuse(bool write, uint64_t address, int size) {
    char text[16];
    std::snprintf(text, sizeof text, "%05llX", static_cast<unsigned long long>(address));
    guest_.fault(std::string(write ? "write" : "read") + " of " + std::to_string(size) +
                 " bytes at " + text + "h, outside the program's memory (at " + where() + ")");
}

void MemoryWatch::on_access(uc_engine *, uc_mem_type type, uint64_t address, int size, int64_t,
                            void *self) {
    MemoryWatch &watch = *static_cast<MemoryWatch *>(self);
    const bool write = type == UC_MEM_WRITE;
    if (!watch.access_.allows(uint32_t(address), uint32_t(size),
                              write ? ACCESS_WRITE : ACCESS_READ)) {
        watch.refuse(write, address, size);
    } else if (!write && size == WORD) {
        watch.mend_far_return(uint32_t(address));
    }
}

// While a memory hook runs, unicorn 2.0 in 16-bit mode holds the linear address of the current
// instruction in EIP and puts the instruction's own EIP back afterwards. A far return sets EIP
// to the popped offset before it pops CS, so on that second read the offset is lost and the
// return lands at the instruction's linear address. Here it is set again from the stack.
void MemoryWatch::mend_far_return(uint32_t address) {
    const uint16_t sp = guest_.reg(UC_X86_REG_SP);
    const uint32_t stack = linear(guest_.reg(UC_X86_REG_SS), sp);
    if (address != stack + WORD) {
        return;
    }
    const uint32_t instruction = guest_.reg32(UC_X86_REG_EIP);
    if (instruction >= MEMORY_SIZE) {
        return;
    }
    const uint8_t opcode = guest_.read_byte(instruction);
    if (opcode == OPCODE_RETF || opcode == OPCODE_RETF_IMMEDIATE) {
        guest_.set_reg(UC_X86_REG_IP, guest_.read_word(stack));
    }
}

bool MemoryWatch::on_unmapped(uc_engine *, uc_mem_type type, uint64_t address, int size, int64_t,
                              void *self) {
    MemoryWatch &watch = *static_cast<MemoryWatch *>(self);
    if (type == UC_MEM_FETCH_UNMAPPED) {
        // The translator ran off the end of memory before the block could be checked.
        char text[16];
        std::snprintf(text, sizeof text, "%05llX", static_cast<unsigned long long>(address));
        watch.guest_.fault(std::string("code runs at ") + text +
                           "h, outside the program's memory (CS:IP " + watch.guest_.where() + ")");
        return false;
    }
    watch.refuse(type == UC_MEM_WRITE_UNMAPPED, address, size);
    return false;
}

} // namespace vpc
