// SHA-256 (FIPS 180-4), fed in pieces as the tool reads a file anyway: from near memory, or from
// a platform buffer, whose bytes under DOS lie outside the program's data segment.
#ifndef MORVI_JOB_SHA256_H
#define MORVI_JOB_SHA256_H

#include <stddef.h>
#include <stdint.h>

#include "platform/platform.h"

const uint8_t SHA256_DIGEST_BYTES = 32;
const uint8_t SHA256_BLOCK_BYTES = 64;
const uint8_t SHA256_STATE_WORDS = 8;
const uint8_t SHA256_HEX_DIGITS = 64;

struct Sha256Digest {
    uint8_t bytes[SHA256_DIGEST_BYTES];
};

// The running hash. Its fields are the hash's own; only the functions below touch them.
struct Sha256 {
    uint32_t state[SHA256_STATE_WORDS];
    uint8_t block[SHA256_BLOCK_BYTES]; // bytes of the block not yet compressed
    uint8_t block_used;                // how many of them
    uint32_t length;                   // bytes hashed so far: files of up to 4 GiB - 1
};

void sha256_init(Sha256 *hash);
void sha256_update(Sha256 *hash, const uint8_t *bytes, size_t count);
// The buffer's bytes from offset to offset + count - 1.
void sha256_update_buffer(Sha256 *hash, Buffer buffer, uint16_t offset, uint16_t count);
// Pads, compresses the last block and gives the digest; call sha256_init before hashing again.
void sha256_final(Sha256 *hash, Sha256Digest *digest);

bool sha256_equal(const Sha256Digest *first, const Sha256Digest *second);

// The digest as 64 lower-case hex digits and a terminating NUL.
void sha256_to_hex(const Sha256Digest *digest, char text[SHA256_HEX_DIGITS + 1]);
// Exactly 64 hex digits, in either case, to a digest; false for any other length or character.
[[nodiscard]] bool sha256_from_hex(const char *text, size_t length, Sha256Digest *digest);

#endif
