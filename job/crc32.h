// CRC-32 (the IEEE 802.3 polynomial, reflected, as zip and PNG use it) in pieces, from near bytes
// or from a platform buffer: a short sum of each block of an image, to tell whether a later read
// of the file gives the bytes the first read checked.
#ifndef MORVI_JOB_CRC32_H
#define MORVI_JOB_CRC32_H

#include <stdint.h>

#include "platform/platform.h"

const uint32_t CRC32_START = 0xFFFFFFFFul;

// A sum goes from CRC32_START through the updates to crc32_final.
uint32_t crc32_update(uint32_t crc, const uint8_t *bytes, uint16_t count);
// The buffer's first count bytes.
uint32_t crc32_update_buffer(uint32_t crc, Buffer buffer, uint16_t count);
// count bytes that all hold value.
uint32_t crc32_update_repeated(uint32_t crc, uint8_t value, uint32_t count);
uint32_t crc32_final(uint32_t crc);

#endif
