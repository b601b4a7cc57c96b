// Loads a DOS EXE (MZ) into the guest as DOS would: environment block, program segment prefix
// with the command tail, load module, relocations, and the registers at the entry point.
// References: the DOS EXE header format and PSP layout (the DOS interrupt list, INT 21h AH=4Bh).
#ifndef MORVI_VPC_MZ_LOADER_H
#define MORVI_VPC_MZ_LOADER_H

#include <cstdint>
#include <string>
#include <vector>

#include "vpc/dos_memory.h"
#include "vpc/guest.h"

namespace vpc {

struct MzHeader {
    uint16_t bytes_in_last_page;
    uint16_t pages;
    uint16_t relocation_count;
    uint16_t header_paragraphs;
    uint16_t min_extra_paragraphs;
    uint16_t max_extra_paragraphs;
    uint16_t initial_ss;
    uint16_t initial_sp;
    uint16_t initial_ip;
    uint16_t initial_cs;
    uint16_t relocation_offset;
};

// Throws std::runtime_error with a readable reason for a file that is not a loadable EXE.
MzHeader parse_mz_header(const std::vector<uint8_t> &file);
uint32_t load_module_size(const MzHeader &header);

struct LoadedProgram {
    uint16_t environment_segment;
    uint16_t psp_segment;
    uint16_t load_segment;
};

// tail: the command tail as DOS builds it (" ARG1 ARG2"), at most 126 characters.
// program_path: the full DOS name stored after the environment strings.
LoadedProgram load_mz(Guest &guest, DosMemory &memory, const std::vector<uint8_t> &file,
                      const std::string &tail, const std::string &program_path);

// " ARG1 ARG2" from the arguments after the program name.
std::string command_tail(const std::vector<std::string> &arguments);

} // namespace vpc

#endif
