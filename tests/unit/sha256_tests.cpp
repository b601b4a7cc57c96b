// SHA-256: the standard's test vectors, the host's sha256sum over random messages, and pieces
// split anywhere, fed from near memory and from platform buffers alike.
#include "job/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/sim/session.h"
#include "sim/machine.h"
#include "tests/support/test_folder.h"

namespace {

// The tests feed messages to the SHA-256 functions whole, in pieces and through platform buffers,
// and compare the digests as hex text. The expected values come from fixed vectors, from the
// host's sha256sum, or from hashing the same message in one call. Each hash follows the order
// init, any number of updates, final. Tests that use platform buffers run in the Sha256Buffers
// fixture, whose session must be open before mem_alloc is called; the others need no simulated
// machine.
const uint16_t BUFFER_BYTES = 32768;

std::vector<uint8_t> bytes_of(const std::string &text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// This finishes the hash, so the caller must call sha256_init before using the same object for
// another message.
std::string hex_of(Sha256 *hash) {
    Sha256Digest digest;
    sha256_final(hash, &digest);
    // The extra character holds the terminating zero, which the conversion to std::string relies
    // on.
    char text[SHA256_HEX_DIGITS + 1];
    sha256_to_hex(&digest, text);
    return text;
}

std::string hash_at_once(const std::vector<uint8_t> &message) {
    Sha256 hash;
    sha256_init(&hash);
    sha256_update(&hash, message.data(), message.size());
    return hex_of(&hash);
}

// A simulated PC for the platform buffers that the tool hashes file bytes from.
class Sha256Buffers : public ::testing::Test {
  protected:
    Sha256Buffers() : machine_(config()), session_(machine_, false) {}

    static sim::MachineConfig config() {
        sim::MachineConfig config;
        config.flash_size = 65536;
        return config;
    }

    // The message through one buffer, as the tool hashes a file: each piece of up to 32 KiB
    // read into the buffer at a piece-dependent offset, hashed from there.
    std::string hash_through_buffer(const std::vector<uint8_t> &message, uint16_t piece) {
        const Buffer buffer = mem_alloc(BUFFER_BYTES);
        EXPECT_NE(buffer, NO_BUFFER);
        Sha256 hash;
        sha256_init(&hash);
        for (size_t at = 0; at < message.size();) {
            // Offsets from 0 to 6 make the hash read from odd and even buffer addresses, not just
            // from the start.
            const uint16_t offset = static_cast<uint16_t>(at % 7);
            const size_t room = BUFFER_BYTES - offset;
            // The count is limited by the message left, the piece and the room after the offset.
            // With a piece of 32768, the first round takes all 32768 at offset 0; the second
            // starts at 32768 % 7 = 1 and can take only 32767.
            const uint16_t count =
                static_cast<uint16_t>(std::min({message.size() - at, size_t{piece}, room}));
            for (uint16_t i = 0; i < count; ++i) {
                buffer_write_byte(buffer, static_cast<uint16_t>(offset + i), message[at + i]);
            }
            sha256_update_buffer(&hash, buffer, offset, count);
            at += count;
        }
        mem_free(buffer);
        return hex_of(&hash);
    }

    sim::Machine machine_;
    sim::Session session_;
};

struct Vector {
    const char *name;
    std::string message;
    const char *digest;
};

TEST(Sha256, GivesTheStandardsDigests) {
    // The last message has 56 bytes. With the padding byte and the 8-byte length that makes 65,
    // one more than a block holds, so a second block is needed.
    const Vector vectors[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"one block", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const Vector &v : vectors) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(hash_at_once(bytes_of(v.message)), v.digest);
    }
}

TEST(Sha256, HashesAMillionAsFedInUnevenPieces) {
    const std::vector<uint8_t> as(1000000, 'a');
    // The sizes lie around the 64-byte block and well above it. The first two, 1 and 63, together
    // fill exactly one block, while later ones start in the middle of one.
    const size_t pieces[] = {1, 63, 64, 65, 127, 4096, 9999, 32768, 3};
    Sha256 hash;
    sha256_init(&hash);
    size_t at = 0;
    for (size_t i = 0; at < as.size(); ++i) {
        // The sizes repeat in a cycle of 47,186 bytes, and the last piece is cut to what is left:
        // after 21 cycles and six more pieces, 4678 bytes remain where 9999 would be next.
        const size_t count = std::min(pieces[i % std::size(pieces)], as.size() - at);
        sha256_update(&hash, as.data() + at, count);
        at += count;
    }
    EXPECT_EQ(hex_of(&hash), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Failures come back as plain words, which can never equal a digest, so the comparison in the
// caller fails and prints the reason.
std::string host_sha256sum(const std::string &path) {
    const std::string command = "sha256sum '" + path + "'";
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "popen failed";
    }
    // The array starts zeroed and at most 64 characters are read into it, so the text is
    // terminated.
    char text[SHA256_HEX_DIGITS + 1] = {};
    // The digest comes first in the command's output, so the file name after it is left unread.
    const size_t got = std::fread(text, 1, SHA256_HEX_DIGITS, pipe);
    const int status = pclose(pipe);
    // A short read or a nonzero exit status, such as from a missing command, both count as
    // failure.
    if (got != SHA256_HEX_DIGITS || status != 0) {
        return "sha256sum failed";
    }
    return text;
}

TEST_F(Sha256Buffers, AgreesWithTheHostsSha256sumOnRandomMessages) {
    const std::string folder = testsupport::fresh_test_folder(MORVI_TEST_TMP);
    // The fixed seed makes the engine give the same sequence on every run, so a failing size can
    // be met again.
    std::mt19937 random(20261225);
    std::uniform_int_distribution<size_t> any_size(0, 200000);
    std::uniform_int_distribution<int> any_byte(0, 255);
    // The range starts at 1 because hash_through_buffer cannot advance with 0, and its end still
    // fits the uint16_t it is cast to.
    std::uniform_int_distribution<int> any_piece(1, BUFFER_BYTES);
    // The padding's edges first: the length fits the last block, just does not, or fills it.
    std::vector<size_t> sizes = {1, 55, 56, 57, 63, 64, 65, 119, 120, 128};
    // Thirty random sizes join the ten fixed ones.
    while (sizes.size() < 40) {
        sizes.push_back(any_size(random));
    }
    for (size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        std::vector<uint8_t> message(size);
        for (uint8_t &byte : message) {
            byte = static_cast<uint8_t>(any_byte(random));
        }
        const std::string path = folder + "/message.bin";
        // The temporary stream closes the file at the end of this statement, before sha256sum
        // opens it. Each round overwrites the same file, as opening for output truncates it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(message.data()),
                   static_cast<std::streamsize>(message.size()));
        const std::string expected = host_sha256sum(path);
        EXPECT_EQ(hash_at_once(message), expected);
        EXPECT_EQ(hash_through_buffer(message, static_cast<uint16_t>(any_piece(random))), expected);
    }
}

TEST_F(Sha256Buffers, GivesOneDigestWhereverTheMessageIsSplit) {
    // 129 bytes are two full blocks and one byte, so the splits fall before, on and after both
    // block boundaries.
    std::vector<uint8_t> message(129);
    for (size_t i = 0; i < message.size(); ++i) {
        // The factor 37 is odd, so the low 8 bits do not repeat within 256 steps and all 129 bytes
        // differ; a byte read from the wrong place changes the digest.
        message[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    const std::string whole = hash_at_once(message);
    const Buffer buffer = mem_alloc(BUFFER_BYTES);
    for (size_t i = 0; i < message.size(); ++i) {
        buffer_write_byte(buffer, static_cast<uint16_t>(i), message[i]);
    }
    // Both ends are included, so splits 0 and 129 also cover an update of zero bytes, before and
    // after the whole message.
    for (uint16_t split = 0; split <= message.size(); ++split) {
        SCOPED_TRACE("split at " + std::to_string(split));
        const uint16_t rest = static_cast<uint16_t>(message.size() - split);
        Sha256 near;
        sha256_init(&near);
        sha256_update(&near, message.data(), split);
        sha256_update(&near, message.data() + split, rest);
        EXPECT_EQ(hex_of(&near), whole);
        Sha256 from_buffer;
        sha256_init(&from_buffer);
        sha256_update_buffer(&from_buffer, buffer, 0, split);
        // The second piece is read from offset split of the same buffer, which is not changed
        // during the loop.
        sha256_update_buffer(&from_buffer, buffer, split, rest);
        EXPECT_EQ(hex_of(&from_buffer), whole);
        // A near piece, then a buffer piece: the tool's passes never mix them, the hash may.
        Sha256 mixed;
        sha256_init(&mixed);
        sha256_update(&mixed, message.data(), split);
        sha256_update_buffer(&mixed, buffer, split, rest);
        EXPECT_EQ(hex_of(&mixed), whole);
    }
    mem_free(buffer);
}

TEST(Sha256, StartsAfreshAfterInit) {
    Sha256 hash;
    sha256_init(&hash);
    const std::vector<uint8_t> other = bytes_of("something else first");
    sha256_update(&hash, other.data(), other.size());
    Sha256Digest ignored;
    sha256_final(&hash, &ignored);
    // Nothing of the first message may remain, neither its 20 buffered bytes nor its length, or
    // the digest of abc would differ.
    sha256_init(&hash);
    const std::vector<uint8_t> abc = bytes_of("abc");
    sha256_update(&hash, abc.data(), abc.size());
    EXPECT_EQ(hex_of(&hash), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

struct HexCase {
    std::string text;
    bool valid;
};

TEST(Sha256, ReadsSixtyFourHexDigitsInEitherCaseAndNothingElse) {
    const std::string lower = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const std::string upper = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    // The rejected characters sit right beside the accepted ranges in ASCII: / before 0, : after
    // 9, @ before A, ` before a and G after F. The texts with a replaced character keep the length
    // at 64, so only the character itself can cause the rejection.
    const HexCase cases[] = {
        {lower, true},
        {upper, true},
        {"Ba7816bF" + lower.substr(8), true},
        {lower.substr(1), false}, // 63 digits
        {lower + "0", false},     // 65
        {"", false},
        {"g" + lower.substr(1), false},     // not a hex digit
        {lower.substr(0, 63) + " ", false}, // a blank counts as a character
        {"0x" + lower.substr(2), false},
        {lower.substr(0, 30) + ":" + lower.substr(31), false},
        {lower.substr(0, 30) + "@" + lower.substr(31), false}, // the neighbours of the digit ranges
        {lower.substr(0, 30) + "`" + lower.substr(31), false},
        {lower.substr(0, 30) + "/" + lower.substr(31), false},
        {lower.substr(0, 30) + "G" + lower.substr(31), false},
    };
    // This is the hex text of a digest filled with 0x5A, 64 characters long.
    std::string untouched;
    for (int i = 0; i < SHA256_DIGEST_BYTES; ++i) {
        untouched += "5a";
    }
    for (const HexCase &c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        Sha256Digest digest;
        // The known filling shows a partial write: a text that fails at character 30 must not
        // leave the 15 bytes before it decoded.
        for (uint8_t &byte : digest.bytes) {
            byte = 0x5A;
        }
        ASSERT_EQ(sha256_from_hex(c.text.data(), c.text.size(), &digest), c.valid);
        char text[SHA256_HEX_DIGITS + 1];
        // The digest is turned back into text in lower case, so the upper and mixed case inputs
        // are compared with lower too.
        sha256_to_hex(&digest, text);
        // A text that is not valid leaves the digest as it was.
        EXPECT_EQ(std::string(text), c.valid ? lower : untouched);
    }
}

TEST(Sha256, ComparesDigestsByteForByte) {
    Sha256Digest first;
    ASSERT_TRUE(sha256_from_hex(std::string(64, '0').data(), 64, &first));
    Sha256Digest second = first;
    EXPECT_TRUE(sha256_equal(&first, &second));
    // The first and last bytes are the ones a comparison with a wrong start or length would miss.
    for (size_t i : {size_t{0}, size_t{31}}) {
        // Copying afresh undoes the previous change, so just one byte differs in each round.
        second = first;
        second.bytes[i] = 0x01;
        EXPECT_FALSE(sha256_equal(&first, &second)) << "byte " << i;
    }
}

} // namespace
