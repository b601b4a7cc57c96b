/*
 * Works out from a linker map how full the code and data segments are and prints the figures
 * against the budget and the 64 KiB limit. program_room takes the segment ends from script symbols
 * and the parts of the data segment from section sizes, then checks that they agree.
 * write_room_section prints the table only when that check passed, and the reason otherwise.
 */
#include "bench/program_room.h"

#include "bench/report_format.h"

namespace bench {

namespace {

// A section the map does not list counts as 0 bytes and is no error.
uint32_t section_size(const LinkerMap &map, const char *name) {
    const MapSection *section = map.section(name);
    return section ? section->size : 0;
}

// The budget is compared before the subtraction, because the unsigned difference would wrap when
// used is larger. For 4,112 bytes used, 53,232 are free in the budget and 61,424 to 64 KiB.
void write_row(std::ostream &out, const char *segment, const std::string &holds, uint32_t used) {
    out << "| " << segment << " | " << holds << " | " << grouped(used) << " | "
        << grouped(SEGMENT_BUDGET) << " | "
        << (used <= SEGMENT_BUDGET ? grouped(SEGMENT_BUDGET - used) : std::string("over")) << " | "
        << grouped(SEGMENT_LIMIT - used) << " |\n";
}

} // namespace

ProgramRoom program_room(const LinkerMap &map) {
    ProgramRoom room;
    uint32_t stack_bottom = 0;
    // Each segment starts at offset 0, so the address of its end symbol is also its size. The last
    // test keeps the stack's subtraction below from wrapping.
    if (!map.location_symbol("__code_end", room.code) ||
        !map.location_symbol("__stack_bottom", stack_bottom) ||
        !map.location_symbol("__data_end", room.data_segment) || stack_bottom > room.data_segment) {
        room.why = "the linker map names no __code_end, __stack_bottom or __data_end";
        return room;
    }
    // With __stack_bottom at 0x310 and __data_end at 0x2310 this is 0x2000, 8,192 bytes.
    room.stack = room.data_segment - stack_bottom;
    room.rodata = section_size(map, ".rodata");
    room.data = section_size(map, ".data");
    room.bss = section_size(map, ".bss");
    // The sum may stay below the end, as alignment leaves gaps: parts of 0x100, 0xA, 0x200 and
    // 0x2000 make 0x230A in a segment of 0x2310. A sum above the end means that the figures
    // contradict each other.
    room.measured = room.rodata + room.data + room.bss + room.stack <= room.data_segment;
    if (!room.measured) {
        room.why = "the data segment's sections do not fit its end";
    }
    return room;
}

void write_room_section(std::ostream &out, const ProgramRoom &room) {
    out << "## 7. The room in MORVI.EXE\n\n";
    if (!room.measured) {
        out << "Not measured: " << room.why << ".\n\n";
        return;
    }
    out << "`MORVI.EXE` has two segments, both from offset 0: the code alone in CS, and the "
           "read-only data, data, BSS and stack in the data segment right after it (DS = SS = "
           "ES). The linker script asserts a budget inside each segment's 64 KiB, so a change "
           "that would eat the last room fails at the link. Bytes, from the DOS build's linker "
           "map (`dos/morvi_exe_file.map`):\n\n"
           "| segment | holds | used | budget | free in the budget | free to 64 KiB |\n"
           "|---|---|---:|---:|---:|---:|\n";
    write_row(out, "code (CS)", "code", room.code);
    // The used figure is the segment's end, so it can be a few bytes more than the listed parts
    // together.
    write_row(out, "data (DS = SS = ES)",
              "read-only data " + grouped(room.rodata) + ", data " + grouped(room.data) + ", BSS " +
                  grouped(room.bss) + ", stack " + grouped(room.stack),
              room.data_segment);
    out << "\n";
}

} // namespace bench
