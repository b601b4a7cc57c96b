// What the QEMU suites build their cases from and compare with: images of one byte, the host's
// SHA-256 of them, and a readable difference of two byte streams.
#ifndef MORVI_TESTS_UEFI_QEMU_CHECKS_H
#define MORVI_TESTS_UEFI_QEMU_CHECKS_H

#include <stdint.h>

#include <string>

const size_t BLOCK_SIZE = 65536;

std::string image_of(uint8_t byte, int blocks);
std::string file_bytes(const char *path);
// The host's own tool is the oracle of an image's hash: 64 hex digits.
std::string host_sha256(const std::string &bytes);
// Empty when the bytes are equal; else the sizes and both sides around the first difference.
std::string stream_difference(const std::string &actual, const std::string &expected);

#endif
