// A loaded EXE owns all free memory (its header asks for the most there is); keeping only the
// PSP and the program's segment leaves the rest to the buffers.
// References: Ralf Brown's Interrupt List, INT 21h function 4Ah.
#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_program.h"

extern "C" char __program_end[];

namespace {

const uint32_t PARAGRAPH_BYTES = 16;
const uint16_t PSP_PARAGRAPHS = 256 / PARAGRAPH_BYTES;

} // namespace

void program_memory_shrink(uint16_t psp_segment) {
    uint32_t segment_bytes = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(__program_end));
    uint32_t paragraphs = PSP_PARAGRAPHS + (segment_bytes + PARAGRAPH_BYTES - 1) / PARAGRAPH_BYTES;
    dos_resize(psp_segment, static_cast<uint16_t>(paragraphs));
}
