/*
 * Computes a CRC-32 by table lookup, four bytes a step while four remain and one at a time for the
 * rest. The tables are filled at compile time, and the running sum is the only state, carried by
 * the caller. So a sum may be split at any byte and may mix the near, buffer and repeated updates.
 * Only crc32_final inverts it, once, after the last update.
 */
#include "job/crc32.h"

namespace {

const uint32_t REFLECTED_POLYNOMIAL = 0xEDB88320ul;
const uint16_t TABLE_ENTRIES = 256;
const uint8_t BITS_PER_BYTE = 8;
const uint32_t LOW_BYTE = 0xFF;
// Four bytes a step (slicing by four): a fourth of the shifts and table steps per byte, which
// is what a record's run pays for every byte of its image, twice.
const uint8_t SLICES = 4;

struct Crc32Tables {
    // entries[0][b] is the remainder of byte b alone; entries[s][b] is that of b followed by s
    // zero bytes.
    uint32_t entries[SLICES][TABLE_ENTRIES];
    constexpr Crc32Tables() : entries() {
        for (uint32_t value = 0; value < TABLE_ENTRIES; ++value) {
            uint32_t crc = value;
            for (uint8_t bit = 0; bit < BITS_PER_BYTE; ++bit) {
                // Reflected, so bits leave at the low end: 128 shifts down to 1 in seven turns,
                // and the eighth makes entries[0][128] the polynomial itself.
                crc = (crc & 1u) != 0 ? (crc >> 1) ^ REFLECTED_POLYNOMIAL : crc >> 1;
            }
            entries[0][value] = crc;
        }
        // A second pass, because a lookup may hit any entry of the first table, also one above
        // value.
        for (uint32_t value = 0; value < TABLE_ENTRIES; ++value) {
            for (uint8_t slice = 1; slice < SLICES; ++slice) {
                const uint32_t previous = entries[slice - 1][value];
                entries[slice][value] =
                    (previous >> BITS_PER_BYTE) ^ entries[0][previous & LOW_BYTE];
            }
        }
    }
};

constexpr Crc32Tables TABLES;

inline uint32_t crc32_byte(uint32_t crc, uint8_t byte) {
    return TABLES.entries[0][(crc ^ byte) & LOW_BYTE] ^ (crc >> BITS_PER_BYTE);
}

// Four bytes in the order they come, the first the lowest of word.
inline uint32_t crc32_four(uint32_t crc, uint32_t word) {
    // The word's first byte still has three bytes to pass, so its lookup is in entries[3]; the
    // last byte's is in entries[0].
    crc ^= word;
    const uint16_t low = static_cast<uint16_t>(crc);
    const uint16_t high = static_cast<uint16_t>(crc >> 16);
    return TABLES.entries[3][static_cast<uint8_t>(low)] ^
           TABLES.entries[2][static_cast<uint8_t>(low >> 8)] ^
           TABLES.entries[1][static_cast<uint8_t>(high)] ^
           TABLES.entries[0][static_cast<uint8_t>(high >> 8)];
}

} // namespace

uint32_t crc32_update(uint32_t crc, const uint8_t *bytes, uint16_t count) {
    uint16_t i = 0;
    // With count 10 this takes two steps, to i = 8, and the loop below adds bytes 8 and 9.
    for (; i + SLICES <= count; i = static_cast<uint16_t>(i + SLICES)) {
        crc = crc32_four(crc, static_cast<uint32_t>(bytes[i]) |
                                  static_cast<uint32_t>(bytes[i + 1]) << 8 |
                                  static_cast<uint32_t>(bytes[i + 2]) << 16 |
                                  static_cast<uint32_t>(bytes[i + 3]) << 24);
    }
    for (; i < count; ++i) {
        crc = crc32_byte(crc, bytes[i]);
    }
    return crc;
}

uint32_t crc32_update_buffer(uint32_t crc, Buffer buffer, uint16_t count) {
    uint16_t i = 0;
    for (; i + SLICES <= count; i = static_cast<uint16_t>(i + SLICES)) {
        // Gives the same sum as near bytes only if the byte at i is the lowest of the four.
        crc = crc32_four(crc, buffer_read_four(buffer, i));
    }
    for (; i < count; ++i) {
        crc = crc32_byte(crc, buffer_read_byte(buffer, i));
    }
    return crc;
}

uint32_t crc32_update_repeated(uint32_t crc, uint8_t value, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        crc = crc32_byte(crc, value);
    }
    return crc;
}

uint32_t crc32_final(uint32_t crc) {
    // The result is no running sum: further updates need the value from before the inversion.
    return ~crc;
}
