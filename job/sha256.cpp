// References: FIPS 180-4, Secure Hash Standard, sections 4.1.2, 4.2.2, 5.1.1, 5.3.3 and 6.2.
#include "job/sha256.h"

namespace {

const uint8_t SCHEDULE_WORDS = 64;
const uint8_t BLOCK_WORDS = 16;
// Must stay eight: compress writes out eight rounds per pass, and after eight rotations the
// working variables are back under their own names.
const uint8_t ROUNDS_PER_PASS = 8;
const uint8_t PADDING_FIRST = 0x80;
const uint8_t LENGTH_AT = SHA256_BLOCK_BYTES - 8; // the message length ends the last block
const uint8_t BITS_PER_BYTE_SHIFT = 3;

const uint32_t INITIAL_STATE[SHA256_STATE_WORDS] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

const uint32_t ROUND_CONSTANTS[SCHEDULE_WORDS] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

const char HEX_DIGITS[] = "0123456789abcdef";

inline uint32_t rotate_right(uint32_t x, uint8_t n) {
    // n must be 1 to 31; with 0 the left shift would be by 32, which is undefined for a 32-bit
    // value. The callers pass constants from 2 to 25.
    return (x >> n) | (x << (32 - n));
}

inline uint32_t big_sigma0(uint32_t x) {
    return rotate_right(x, 2) ^ rotate_right(x, 13) ^ rotate_right(x, 22);
}

inline uint32_t big_sigma1(uint32_t x) {
    return rotate_right(x, 6) ^ rotate_right(x, 11) ^ rotate_right(x, 25);
}

inline uint32_t small_sigma0(uint32_t x) {
    return rotate_right(x, 7) ^ rotate_right(x, 18) ^ (x >> 3);
}

inline uint32_t small_sigma1(uint32_t x) {
    return rotate_right(x, 17) ^ rotate_right(x, 19) ^ (x >> 10);
}

// Ch and Maj with one operation fewer than the standard's forms, the same values.
inline uint32_t choose(uint32_t x, uint32_t y, uint32_t z) {
    // Where a bit of x is 1, z cancels out and y's bit remains; where it is 0, z's bit stays.
    return z ^ (x & (y ^ z));
}

inline uint32_t majority(uint32_t x, uint32_t y, uint32_t z) {
    return (x & y) | (z & (x | y));
}

// One round with the working variables named where they stand in it: only d and h change, so
// eight rounds called with the names rotated need no moves between them.
inline void one_round(uint32_t a, uint32_t b, uint32_t c, uint32_t &d, uint32_t e, uint32_t f,
                      uint32_t g, uint32_t &h, uint32_t constant_plus_word) {
    // h is read here before it is overwritten below, and d takes t1 alone. The sums wrap modulo
    // 2^32, as the algorithm requires, so the type must stay unsigned and exactly 32 bits wide.
    const uint32_t t1 = h + big_sigma1(e) + choose(e, f, g) + constant_plus_word;
    d += t1;
    h = t1 + big_sigma0(a) + majority(a, b, c);
}

// clang turns these byte moves into bswap even for -march=i386, and bswap came with the 486:
// volatile keeps them byte moves, for a few instructions per word.
inline uint32_t big_endian_word(const volatile uint8_t *bytes) {
    // Each byte is widened before its shift: a promoted int could not hold a byte of 80h or more
    // shifted by 24. Bytes 61 62 63 80 give 0x61626380, whatever the processor's byte order or the
    // block's alignment.
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

inline void store_big_endian(uint32_t word, volatile uint8_t *bytes) {
    bytes[0] = static_cast<uint8_t>(word >> 24);
    bytes[1] = static_cast<uint8_t>(word >> 16);
    bytes[2] = static_cast<uint8_t>(word >> 8);
    bytes[3] = static_cast<uint8_t>(word);
}

// Folds one whole block of SHA256_BLOCK_BYTES into the eight state words. It knows nothing of
// lengths or padding, so callers pass only full blocks, in message order.
void compress(uint32_t *state, const uint8_t *block) {
    uint32_t w[SCHEDULE_WORDS];
    for (uint8_t t = 0; t < BLOCK_WORDS; ++t) {
        w[t] = big_endian_word(block + 4 * t);
    }
    for (uint8_t t = BLOCK_WORDS; t < SCHEDULE_WORDS; ++t) {
        // Each word depends on earlier ones, so the schedule is filled upwards: w[16] comes from
        // w[14], w[9], w[1] and w[0].
        w[t] = small_sigma1(w[t - 2]) + w[t - 7] + small_sigma0(w[t - 15]) + w[t - 16];
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (uint8_t t = 0; t < SCHEDULE_WORDS; t += ROUNDS_PER_PASS) {
        const uint32_t *k = ROUND_CONSTANTS + t;
        const uint32_t *x = w + t;
        // Each call shifts the names one place to the right: the round's new first variable is
        // left in h, so the next call passes h first. Changing one call's order breaks the rounds
        // after it.
        one_round(a, b, c, d, e, f, g, h, k[0] + x[0]);
        one_round(h, a, b, c, d, e, f, g, k[1] + x[1]);
        one_round(g, h, a, b, c, d, e, f, k[2] + x[2]);
        one_round(f, g, h, a, b, c, d, e, k[3] + x[3]);
        one_round(e, f, g, h, a, b, c, d, k[4] + x[4]);
        one_round(d, e, f, g, h, a, b, c, k[5] + x[5]);
        one_round(c, d, e, f, g, h, a, b, k[6] + x[6]);
        one_round(b, c, d, e, f, g, h, a, k[7] + x[7]);
    }
    // The state from before the block is added back in, which chains each block to those before
    // it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

// The first count bytes to finish a started block: at most what the block still has room for.
uint16_t room_for(const Sha256 *hash, size_t count) {
    // block_used is below 64 between calls, so room is 1 to 64. count is compared at full width
    // and narrowed only once known to be smaller than room.
    const uint16_t room = static_cast<uint16_t>(SHA256_BLOCK_BYTES - hash->block_used);
    return count < room ? static_cast<uint16_t>(count) : room;
}

// Called after bytes are added to a started block, so that block_used is back to 0 to 63 before
// the next read or sha256_final.
void take_block_if_full(Sha256 *hash) {
    if (hash->block_used == SHA256_BLOCK_BYTES) {
        compress(hash->state, hash->block);
        hash->block_used = 0;
    }
}

int8_t hex_digit_value(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<int8_t>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<int8_t>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<int8_t>(c - 'A' + 10);
    }
    return -1;
}

} // namespace

// The block's bytes are left unset: block_used says how many count, and sha256_final fills the
// rest before compressing.
void sha256_init(Sha256 *hash) {
    for (uint8_t i = 0; i < SHA256_STATE_WORDS; ++i) {
        hash->state[i] = INITIAL_STATE[i];
    }
    hash->block_used = 0;
    hash->length = 0;
}

void sha256_update(Sha256 *hash, const uint8_t *bytes, size_t count) {
    hash->length += static_cast<uint32_t>(count);
    // With 60 bytes waiting and 100 given, 4 finish the waiting block, 64 are compressed in place
    // and 32 are kept for later.
    if (hash->block_used != 0) {
        const uint16_t take = room_for(hash, count);
        for (uint16_t i = 0; i < take; ++i) {
            hash->block[hash->block_used + i] = bytes[i];
        }
        hash->block_used = static_cast<uint8_t>(hash->block_used + take);
        bytes += take;
        count -= take;
        take_block_if_full(hash);
    }
    // Whole blocks straight from the caller's bytes, without a copy.
    for (; count >= SHA256_BLOCK_BYTES; count -= SHA256_BLOCK_BYTES) {
        compress(hash->state, bytes);
        bytes += SHA256_BLOCK_BYTES;
    }
    // Storing from the block's start overwrites nothing: either the block is empty by now, or the
    // started block took every byte and count is 0.
    for (uint8_t i = 0; i < count; ++i) {
        hash->block[i] = bytes[i];
    }
    hash->block_used = static_cast<uint8_t>(hash->block_used + count);
}

// Gives the same hash as sha256_update, but every byte is copied through the hash's own block,
// since the buffer is read a byte at a time by offset.
void sha256_update_buffer(Sha256 *hash, Buffer buffer, uint16_t offset, uint16_t count) {
    hash->length += count;
    while (count > 0) {
        const uint16_t take = room_for(hash, count);
        uint8_t *into = hash->block + hash->block_used;
        for (uint16_t i = 0; i < take; ++i) {
            into[i] = buffer_read_byte(buffer, static_cast<uint16_t>(offset + i));
        }
        hash->block_used = static_cast<uint8_t>(hash->block_used + take);
        offset = static_cast<uint16_t>(offset + take);
        count = static_cast<uint16_t>(count - take);
        // Emptying a full block here keeps room above 0, so each turn of the loop takes at least
        // one byte and the loop ends.
        take_block_if_full(hash);
    }
}

void sha256_final(Sha256 *hash, Sha256Digest *digest) {
    // The length in bits needs 35 bits: the top three bits of the byte count go into the high
    // word. 20000000h bytes give high 1 and low 0.
    const uint32_t bits_high = hash->length >> (32 - BITS_PER_BYTE_SHIFT);
    const uint32_t bits_low = hash->length << BITS_PER_BYTE_SHIFT;
    // There is room for this byte because the updates never leave a full block behind.
    hash->block[hash->block_used++] = PADDING_FIRST;
    // A message ending 55 bytes into a block reaches 56 with the marker, and the length still
    // fits. One ending at 56 reaches 57, so this block is filled with zeros and the length goes
    // into another.
    if (hash->block_used > LENGTH_AT) {
        while (hash->block_used < SHA256_BLOCK_BYTES) {
            hash->block[hash->block_used++] = 0;
        }
        compress(hash->state, hash->block);
        hash->block_used = 0;
    }
    // The zeros also clear bytes left from earlier data, which would otherwise be hashed as part
    // of the message.
    while (hash->block_used < LENGTH_AT) {
        hash->block[hash->block_used++] = 0;
    }
    store_big_endian(bits_high, hash->block + LENGTH_AT);
    store_big_endian(bits_low, hash->block + LENGTH_AT + 4);
    compress(hash->state, hash->block);
    hash->block_used = 0;
    for (uint8_t i = 0; i < SHA256_STATE_WORDS; ++i) {
        store_big_endian(hash->state[i], digest->bytes + 4 * i);
    }
}

bool sha256_equal(const Sha256Digest *first, const Sha256Digest *second) {
    for (uint8_t i = 0; i < SHA256_DIGEST_BYTES; ++i) {
        if (first->bytes[i] != second->bytes[i]) {
            return false;
        }
    }
    return true;
}

void sha256_to_hex(const Sha256Digest *digest, char text[SHA256_HEX_DIGITS + 1]) {
    for (uint8_t i = 0; i < SHA256_DIGEST_BYTES; ++i) {
        text[2 * i] = HEX_DIGITS[digest->bytes[i] >> 4];
        text[2 * i + 1] = HEX_DIGITS[digest->bytes[i] & 0x0F];
    }
    text[SHA256_HEX_DIGITS] = '\0';
}

// The length is checked before any character is read, so text needs no NUL. Digits are gathered in
// a local digest, which leaves the caller's unchanged on failure.
bool sha256_from_hex(const char *text, size_t length, Sha256Digest *digest) {
    if (length != SHA256_HEX_DIGITS) {
        return false;
    }
    Sha256Digest read;
    for (uint8_t i = 0; i < SHA256_DIGEST_BYTES; ++i) {
        const int8_t high = hex_digit_value(text[2 * i]);
        const int8_t low = hex_digit_value(text[2 * i + 1]);
        // Both digits are tested before they are joined, as -1 marks a character that is no hex
        // digit. For "3C", 3 and 12 make 3Ch.
        if (high < 0 || low < 0) {
            return false;
        }
        read.bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    *digest = read;
    return true;
}
