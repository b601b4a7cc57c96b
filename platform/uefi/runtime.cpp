// memset, memcpy, memmove and memcmp, which the compiler may call for block moves; there is no
// C library. String instructions, so that no loop here is turned back into a call of itself.
#include <stddef.h>

extern "C" void *memset(void *destination, int value, size_t count) {
    void *start = destination;
    asm volatile("rep stosb" : "+D"(destination), "+c"(count) : "a"(value) : "memory");
    return start;
}

extern "C" void *memcpy(void *destination, const void *source, size_t count) {
    void *start = destination;
    asm volatile("rep movsb" : "+D"(destination), "+S"(source), "+c"(count) : : "memory");
    return start;
}

// Backwards, with the direction flag set for the copy only, when the destination lies above
// an overlapping source.
extern "C" void *memmove(void *destination, const void *source, size_t count) {
    char *to = static_cast<char *>(destination);
    const char *from = static_cast<const char *>(source);
    if (to <= from || to >= from + count) {
        return memcpy(destination, source, count);
    }
    to += count - 1;
    from += count - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
    return destination;
}

extern "C" int memcmp(const void *first, const void *second, size_t count) {
    const unsigned char *a = static_cast<const unsigned char *>(first);
    const unsigned char *b = static_cast<const unsigned char *>(second);
    for (size_t i = 0; i < count; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}
