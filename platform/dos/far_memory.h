// Bytes outside the program's data segment (DOS buffers, video memory, the BIOS data area and the
// PSP), reached through FS, which the compiler never uses. DS, ES and SS stay on the program's
// segment throughout.
#ifndef MORVI_PLATFORM_DOS_FAR_MEMORY_H
#define MORVI_PLATFORM_DOS_FAR_MEMORY_H

#include <stdint.h>

// FS-relative memory as the compiler sees it, so that it can fold an offset's constant part
// into the access instead of computing each address; volatile, so that no access is dropped,
// merged or moved past another.
typedef volatile uint8_t __attribute__((address_space(257))) FarByte;
typedef volatile uint16_t __attribute__((address_space(257))) FarWord;
typedef volatile uint32_t __attribute__((address_space(257))) FarDword;

// The memory clobber keeps every far access on its side of the load, so each one reaches the
// segment loaded just before it.
inline void load_far_segment(uint16_t segment) {
    asm volatile("movw %w0, %%fs" : : "r"(segment) : "memory");
}

inline FarByte *far_byte(uint16_t offset) {
    return reinterpret_cast<FarByte *>(static_cast<uint32_t>(offset));
}

inline FarWord *far_word(uint16_t offset) {
    return reinterpret_cast<FarWord *>(static_cast<uint32_t>(offset));
}

inline uint8_t far_read_byte(uint16_t segment, uint16_t offset) {
    load_far_segment(segment);
    return *far_byte(offset);
}

inline void far_write_byte(uint16_t segment, uint16_t offset, uint8_t value) {
    load_far_segment(segment);
    *far_byte(offset) = value;
}

inline uint16_t far_read_word(uint16_t segment, uint16_t offset) {
    load_far_segment(segment);
    return *far_word(offset);
}

inline uint32_t far_read_dword(uint16_t segment, uint16_t offset) {
    load_far_segment(segment);
    return *reinterpret_cast<FarDword *>(static_cast<uint32_t>(offset));
}

inline void far_write_word(uint16_t segment, uint16_t offset, uint16_t value) {
    load_far_segment(segment);
    *far_word(offset) = value;
}

// count bytes from offset 0 of the segment; ES is lent to rep stosb and given back. Every string
// instruction here clears the direction flag itself rather than trust the last DOS or BIOS call.
inline void far_fill_bytes(uint16_t segment, uint8_t value, uint16_t count) {
    uint32_t offset = 0;
    uint32_t remaining = count;
    asm volatile("pushw %%es\n\t"
                 "movw %w[segment], %%es\n\t"
                 "cld\n\t"
                 "rep stosb %%al, %%es:(%%edi)\n\t"
                 "popw %%es"
                 : "+D"(offset), "+c"(remaining)
                 : [segment] "r"(segment), "a"(value)
                 : "memory");
}

// The first count bytes of two segments from offset 0, compared with repe cmpsb, which stops at the
// first difference; DS and ES are lent to it and given back.
inline bool far_equal_bytes(uint16_t first, uint16_t second, uint16_t count) {
    if (count == 0) {
        return true;
    }
    uint32_t first_offset = 0;
    uint32_t second_offset = 0;
    uint32_t remaining = count;
    bool equal;
    asm volatile("pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "movw %w[first], %%ds\n\t"
                 "movw %w[second], %%es\n\t"
                 "cld\n\t"
                 "repe cmpsb %%es:(%%edi), %%ds:(%%esi)\n\t"
                 "popw %%es\n\t"
                 "popw %%ds\n\t"
                 "sete %[equal]"
                 : "+S"(first_offset), "+D"(second_offset), "+c"(remaining), [equal] "=q"(equal)
                 : [first] "r"(first), [second] "r"(second)
                 : "cc", "memory");
    return equal;
}

// The first count bytes of the segment from offset 0 against one value, with repe scasb, which
// stops at the first byte that differs; ES is lent to it and given back.
inline bool far_holds_only(uint16_t segment, uint8_t value, uint16_t count) {
    if (count == 0) {
        return true;
    }
    uint32_t offset = 0;
    uint32_t remaining = count;
    bool equal;
    asm volatile("pushw %%es\n\t"
                 "movw %w[segment], %%es\n\t"
                 "cld\n\t"
                 "repe scasb %%es:(%%edi), %%al\n\t"
                 "popw %%es\n\t"
                 "sete %[equal]"
                 : "+D"(offset), "+c"(remaining), [equal] "=q"(equal)
                 : [segment] "r"(segment), "a"(value)
                 : "cc", "memory");
    return equal;
}

#endif
