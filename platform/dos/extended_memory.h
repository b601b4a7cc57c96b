// Bytes above 1 MiB, copied into the program's data segment by the BIOS's extended-memory block
// move (INT 15h AH=87h), which also works under a V86 memory manager (EMM386, JEMM answer it
// themselves). No unreal mode.
// References: Ralf Brown's Interrupt List, INT 15h AH=87h; IBM PC/AT Technical Reference (BIOS
// block move); Intel 80286 and 80386 Programmer's Reference (segment descriptors).
#ifndef MORVI_PLATFORM_DOS_EXTENDED_MEMORY_H
#define MORVI_PLATFORM_DOS_EXTENDED_MEMORY_H

#include <stdint.h>

// The most one block move is asked to copy; the BIOS takes up to 64 KiB, some only half of it.
const uint16_t BLOCK_MOVE_MOST_BYTES = 0x8000;

// count bytes (even) from the 32-bit physical address into the program's data segment at bytes, in
// pieces of at most BLOCK_MOVE_MOST_BYTES. False when the BIOS refused a piece.
bool extended_memory_read(uint32_t address, uint8_t *bytes, uint16_t count);

#endif
