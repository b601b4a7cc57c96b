#include "job/crc32.h"

namespace {

const uint32_t REFLECTED_POLYNOMIAL = 0xEDB88320ul;
const uint16_t TABLE_ENTRIES = 256;
const uint8_t BITS_PER_BYTE = 8;
const uint32_t LOW_BYTE = 0xFF;

struct Crc32Table {
    uint32_t entries[TABLE_ENTRIES];
    constexpr Crc32Table() : entries() {
        for (uint32_t value = 0; value < TABLE_ENTRIES; ++value) {
            uint32_t crc = value;
            for (uint8_t bit = 0; bit < BITS_PER_BYTE; ++bit) {
                crc = (crc & 1u) != 0 ? (crc >> 1) ^ REFLECTED_POLYNOMIAL : crc >> 1;
            }
            entries[value] = crc;
        }
    }
};

constexpr Crc32Table TABLE;

inline uint32_t crc32_byte(uint32_t crc, uint8_t byte) {
    return TABLE.entries[(crc ^ byte) & LOW_BYTE] ^ (crc >> BITS_PER_BYTE);
}

} // namespace

uint32_t crc32_update(uint32_t crc, const uint8_t *bytes, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        crc = crc32_byte(crc, bytes[i]);
    }
    return crc;
}

uint32_t crc32_update_buffer(uint32_t crc, Buffer buffer, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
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
    return ~crc;
}
