// Bytes outside the program's segment (DOS buffers, video memory, the BIOS data area and the
// PSP), reached through FS, which the compiler never uses. DS, ES and SS stay on the program's
// segment throughout.
#ifndef MORVI_PLATFORM_DOS_FAR_MEMORY_H
#define MORVI_PLATFORM_DOS_FAR_MEMORY_H

#include <stdint.h>

inline void load_far_segment(uint16_t segment) {
    asm volatile("movw %w0, %%fs" : : "r"(segment));
}

inline uint8_t far_read_byte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    load_far_segment(segment);
    asm volatile("movb %%fs:(%k1), %0" : "=q"(value) : "r"(static_cast<uint32_t>(offset)));
    return value;
}

inline void far_write_byte(uint16_t segment, uint16_t offset, uint8_t value) {
    load_far_segment(segment);
    asm volatile("movb %0, %%fs:(%k1)"
                 :
                 : "q"(value), "r"(static_cast<uint32_t>(offset))
                 : "memory");
}

inline uint16_t far_read_word(uint16_t segment, uint16_t offset) {
    uint16_t value;
    load_far_segment(segment);
    asm volatile("movw %%fs:(%k1), %0" : "=r"(value) : "r"(static_cast<uint32_t>(offset)));
    return value;
}

inline void far_write_word(uint16_t segment, uint16_t offset, uint16_t value) {
    load_far_segment(segment);
    asm volatile("movw %0, %%fs:(%k1)"
                 :
                 : "r"(value), "r"(static_cast<uint32_t>(offset))
                 : "memory");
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

#endif
