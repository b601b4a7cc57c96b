/*
 * Runs objdump through the shell on an address range of the ELF and turns its output, read line by
 * line from a pipe, into pairs of address and text, dropping headers, labels and other lines that
 * do not parse.
 */
#include "bench/disassembly.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace bench {

namespace {

// -m16 code: 16-bit segment, 32-bit operations through prefixes.
const char *const TRIPLE = "i386-unknown-unknown-code16";

// Within single quotes the shell expands nothing. A quote in the text has to close the string,
// stand escaped and open it again: it's becomes 'it'\''s'.
std::string quoted(const std::string &text) {
    std::string result = "'";
    for (char c : text) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

std::string trimmed(const std::string &text) {
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

} // namespace

// Leaves instruction untouched when it returns false.
bool parse_instruction(const std::string &line, Instruction &instruction) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    const std::string number = trimmed(line.substr(0, colon));
    // Tells code from labels: "00001de0 <main>:" also has a colon, but the space and the bracket
    // before it are no hex digits.
    if (number.empty() || number.find_first_not_of("0123456789abcdef") != std::string::npos) {
        return false;
    }
    const std::string text = trimmed(line.substr(colon + 1));
    if (text.empty()) {
        return false;
    }
    instruction.address = static_cast<uint32_t>(std::strtoul(number.c_str(), nullptr, 16));
    instruction.text = text;
    return true;
}

std::vector<Instruction> disassemble(const std::string &objdump, const std::string &elf,
                                     uint32_t begin, uint32_t end) {
    char range[64];
    std::snprintf(range, sizeof range, " --start-address=0x%X --stop-address=0x%X", begin, end);
    const std::string command = quoted(objdump) + " -d --no-show-raw-insn --triple=" + TRIPLE +
                                range + " " + quoted(elf) + " 2>/dev/null";
    std::vector<Instruction> instructions;
    // The pointer closes the pipe on every way out. A null pipe means only that the command could
    // not be started; an objdump that fails later shows up as an empty list, as its exit status is
    // not read.
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        return instructions;
    }
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        Instruction instruction;
        if (parse_instruction(line, instruction)) {
            instructions.push_back(instruction);
        }
    }
    return instructions;
}

} // namespace bench
