/*
 * Makes whole byte strings to compare and, for two that differ, a text short enough to read in a
 * test log.
 */
#include "qemu_checks.h"

#include "tests/support/test_folder.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

std::string hex_dump(const std::string &bytes, size_t from, size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = from; i < bytes.size() && i < from + count; ++i) {
        // Without the unsigned step a byte such as 0xF0 could be negative, and so would the index
        // into digits.
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        text += std::string{' ', digits[byte >> 4], digits[byte & 15]};
    }
    return text;
}

} // namespace

std::string image_of(uint8_t byte, int blocks) {
    return std::string(BLOCK_SIZE * blocks, static_cast<char>(byte));
}

std::string file_bytes(const char *path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string host_sha256(const std::string &bytes) {
    const std::string path = testsupport::fresh_process_folder(UEFI_TEST_TMP, "sha") + "/IMAGE";
    std::ofstream(path, std::ios::binary) << bytes;
    std::string out;
    if (FILE *pipe = ::popen(("/usr/bin/sha256sum '" + path + "'").c_str(), "r")) {
        char text[128] = {};
        if (std::fgets(text, sizeof text, pipe) != nullptr) {
            out = text;
        }
        ::pclose(pipe);
    }
    // sha256sum prints the digest before the file name. Shorter output, such as none when popen
    // fails, becomes a text that matches no digest, so the comparison fails.
    return out.size() >= 64 ? out.substr(0, 64) : "sha256sum failed";
}

std::string stream_difference(const std::string &actual, const std::string &expected) {
    const size_t context = 24;
    if (actual == expected) {
        return "";
    }
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    // A difference at 100 shows bytes 76 to 123 of both sides; one at 10 starts from 0. If one
    // side is a prefix of the other, the difference is at the shorter one's end and its dump stops
    // there.
    size_t from = at > context ? at - context : 0;
    return "recorded " + std::to_string(actual.size()) + " bytes, expected " +
           std::to_string(expected.size()) + "; first difference at " + std::to_string(at) +
           "\nrecorded from " + std::to_string(from) + ":" + hex_dump(actual, from, 2 * context) +
           "\nexpected from " + std::to_string(from) + ":" + hex_dump(expected, from, 2 * context);
}
