// Item 7 of the report: what each of MORVI.EXE's two segments holds and how much room is left,
// read from the DOS build's linker map.
#ifndef MORVI_BENCH_PROGRAM_ROOM_H
#define MORVI_BENCH_PROGRAM_ROOM_H

#include <cstdint>
#include <ostream>
#include <string>

#include "bench/linker_map.h"

namespace bench {

// What platform/dos/morvi.ld asserts for each segment, inside the 64 KiB a segment can span.
constexpr uint32_t SEGMENT_BUDGET = 56 * 1024;
constexpr uint32_t SEGMENT_LIMIT = 64 * 1024;

struct ProgramRoom {
    bool measured = false;
    std::string why;   // when not measured
    uint32_t code = 0; // the code segment, up to its paragraph end
    uint32_t rodata = 0;
    uint32_t data = 0;
    uint32_t bss = 0;
    uint32_t stack = 0;
    uint32_t data_segment = 0; // read-only data, data, BSS, the stack and their alignment
};

ProgramRoom program_room(const LinkerMap &map);
void write_room_section(std::ostream &out, const ProgramRoom &room);

} // namespace bench

#endif
