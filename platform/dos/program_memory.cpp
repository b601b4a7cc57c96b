// A loaded EXE owns all free memory (its header asks for the most there is); keeping only the
// PSP and the program's two segments (code, then data with the stack) leaves the rest to the
// buffers.
// References: Ralf Brown's Interrupt List, INT 21h function 4Ah.
#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_program.h"

// An absolute symbol of the linker script: the code and data segments' size in paragraphs.
extern "C" char __program_paragraphs[];

namespace {

const uint16_t PSP_PARAGRAPHS = 256 / 16;

} // namespace

void program_memory_shrink(uint16_t psp_segment) {
    uint32_t program = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(__program_paragraphs));
    dos_resize(psp_segment, static_cast<uint16_t>(PSP_PARAGRAPHS + program));
}
