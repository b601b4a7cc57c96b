// Disassembly of part of MORVI.EXE's code, from the ELF that the DOS build keeps before it
// flattens it into the EXE, decoded as 16-bit code.
#ifndef MORVI_BENCH_DISASSEMBLY_H
#define MORVI_BENCH_DISASSEMBLY_H

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Instruction {
    uint32_t address;
    std::string text; // "movb	10(%esp), %al", tabs as objdump writes them
};

// Runs objdump on [begin, end); empty when it cannot.
std::vector<Instruction> disassemble(const std::string &objdump, const std::string &elf,
                                     uint32_t begin, uint32_t end);

// One objdump line ("    1de9:      \tmovb\t10(%esp), %al"); false for any other line.
bool parse_instruction(const std::string &line, Instruction &instruction);

} // namespace bench

#endif
