// CRC-32 as the image's block sums use it: the standard check value, a bit-at-a-time oracle
// over random messages cut into pieces of every length, from near memory and from a platform
// buffer, and a run of one byte value as the last block's padding.
#include "job/crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/sim/session.h"
#include "sim/machine.h"

namespace {

// Written apart from the tool's tables: the polynomial, one bit at a time.
uint32_t crc_by_bits(const std::vector<uint8_t> &bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return ~crc;
}

std::vector<uint8_t> random_bytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t &byte : bytes) {
        byte = static_cast<uint8_t>(random());
    }
    return bytes;
}

TEST(Crc32, GivesTheStandardCheckValue) {
    const std::string check = "123456789";
    const uint32_t crc =
        crc32_update(CRC32_START, reinterpret_cast<const uint8_t *>(check.data()), 9);
    EXPECT_EQ(crc32_final(crc), 0xCBF43926u);
    EXPECT_EQ(crc32_final(CRC32_START), 0u) << "no bytes at all";
}

// Pieces of 1 to 9 bytes reach every tail the four-byte steps leave.
TEST(Crc32, PiecesOfAnyLengthGiveTheSumOfTheWhole) {
    const std::vector<uint8_t> message = random_bytes(4099, 7);
    for (uint16_t piece = 1; piece <= 9; ++piece) {
        SCOPED_TRACE(piece);
        uint32_t crc = CRC32_START;
        for (size_t at = 0; at < message.size(); at += piece) {
            const size_t count = std::min<size_t>(piece, message.size() - at);
            crc = crc32_update(crc, message.data() + at, static_cast<uint16_t>(count));
        }
        EXPECT_EQ(crc32_final(crc), crc_by_bits(message));
    }
}

TEST(Crc32, ARunOfOneValueIsThoseBytes) {
    const std::vector<uint8_t> blank(70000, 0xFF);
    EXPECT_EQ(crc32_final(crc32_update_repeated(CRC32_START, 0xFF, blank.size())),
              crc_by_bits(blank));
}

class Crc32Buffers : public ::testing::Test {
  protected:
    Crc32Buffers() : machine_(config()), session_(machine_, false) {}
    static sim::MachineConfig config() {
        sim::MachineConfig config;
        config.flash_size = 65536;
        return config;
    }
    sim::Machine machine_;
    sim::Session session_;
};

// A block's halves as the image buffers hold them, lengths that leave each tail.
TEST_F(Crc32Buffers, ABufferGivesWhatItsBytesGive) {
    for (uint16_t size : {uint16_t(0), uint16_t(3), uint16_t(4), uint16_t(5), uint16_t(32768)}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> bytes = random_bytes(size, size);
        const Buffer buffer = mem_alloc(32768);
        ASSERT_NE(buffer, NO_BUFFER);
        for (uint16_t i = 0; i < size; ++i) {
            buffer_write_byte(buffer, i, bytes[i]);
        }
        EXPECT_EQ(crc32_final(crc32_update_buffer(CRC32_START, buffer, size)), crc_by_bits(bytes));
        mem_free(buffer);
    }
}

} // namespace
