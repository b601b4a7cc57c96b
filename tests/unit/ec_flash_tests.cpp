// The EC flash requests as the EC receives them, and the data they move.
#include "controller/ec_flash.h"

#include "controller/handshake.h"
#include "driver/morvi_main.h"
#include "platform/platform.h"
#include "platform/sim/session.h"
#include "sim/machine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const uint16_t COMMAND_PORT = 0x66;
const uint16_t DATA_PORT = 0x62;
// Half of a 64 KiB block: the block calls below take a block as two buffers of this size.
const uint16_t HALF = 32768;

class EcFlashRequest : public ::testing::Test {
  protected:
    static sim::MachineConfig config(uint8_t id) {
        sim::MachineConfig c;
        c.flash_size = 1024 * 1024;
        c.flash_id = id;
        return c;
    }
    // TEST_F needs a constructor without arguments, which the default identity provides.
    explicit EcFlashRequest(uint8_t id = 0xEF) : machine_(config(id)), session_(machine_, false) {
        reset_program_state();
        // The ports are given directly, the data port first, so the requests can be tested without
        // finding the EC beforehand.
        controller_state.port_pair = PortPair{DATA_PORT, COMMAND_PORT};
    }
    std::vector<uint8_t> command_bytes() const {
        std::vector<uint8_t> bytes;
        for (const sim::TraceEntry &e : machine_.bus().trace()) {
            if (e.write && e.port == COMMAND_PORT) {
                // One trace entry can stand for several equal accesses in a row, so the value is
                // added repeat times.
                bytes.insert(bytes.end(), e.repeat, e.value);
            }
        }
        return bytes;
    }
    std::vector<uint8_t> data_written() const {
        std::vector<uint8_t> bytes;
        for (const sim::TraceEntry &e : machine_.bus().trace()) {
            // The write flag matters here, because bytes read back from the flash come through the
            // same port.
            if (e.write && e.port == DATA_PORT) {
                bytes.insert(bytes.end(), e.repeat, e.value);
            }
        }
        return bytes;
    }
    Buffer filled(uint8_t (*byte)(uint16_t)) {
        Buffer b = mem_alloc(HALF);
        for (uint32_t i = 0; i < HALF; ++i) {
            buffer_write_byte(b, static_cast<uint16_t>(i), byte(static_cast<uint16_t>(i)));
        }
        return b;
    }

    // Declared before session_, whose constructor takes it: members are built in this order and
    // destroyed in reverse, so the machine outlives the session.
    sim::Machine machine_;
    sim::Session session_;
};

// Mixes both bytes of the index, so data shifted by 256 does not match: index 1 gives 01, index
// 0x0101 gives 00.
uint8_t half_a_byte(uint16_t i) {
    return static_cast<uint8_t>(i ^ (i >> 8));
}
// A different pattern for the other half, so swapped halves show at the first byte: index 0 gives
// FF here and 00 above.
uint8_t half_b_byte(uint16_t i) {
    return static_cast<uint8_t>(~(i * 3));
}

TEST_F(EcFlashRequest, EraseRequestCarriesTheBlockAddressMostSignificantByteFirst) {
    for (uint8_t block : {uint8_t{0}, uint8_t{3}, uint8_t{255}}) {
        EXPECT_TRUE(ec_flash_erase_block(block));
    }
    EXPECT_EQ(command_bytes(), (std::vector<uint8_t>{0x01, 0xD8, 0x00, 0x00, 0x00, 0x01, 0xD8, 0x03,
                                                     0x00, 0x00, 0x01, 0xD8, 0xFF, 0x00, 0x00}));
    EXPECT_TRUE(data_written().empty());
}

TEST_F(EcFlashRequest, EnterReadIdAndLeaveAreSingleBytes) {
    ec_flash_enter();
    EXPECT_EQ(ec_flash_read_id(), 0xEF);
    EXPECT_EQ(controller_state.flash_id, 0xEF);
    ec_flash_leave();
    EXPECT_EQ(command_bytes(), (std::vector<uint8_t>{0xDC, 0x04, 0xFE}));
    // The bytes alone do not show that the leave took effect, so the simulated EC's mode is
    // checked as well.
    EXPECT_FALSE(machine_.ec().in_flash_mode());
}

TEST(EcFlashReadId, AnIdentityThatNeverComesMarksTheEcSilentAndNothingMoreIsSent) {
    sim::MachineConfig c;
    c.flash_size = 1024 * 1024;
    c.ec_latency = 0;
    c.faults.push_back(sim::Fault{sim::FaultKind::SilentFromId});
    sim::Machine machine(c);
    sim::Session session(machine, false);
    reset_program_state();
    controller_state.port_pair = PortPair{DATA_PORT, COMMAND_PORT};
    ec_flash_enter();
    ec_flash_read_id();
    EXPECT_TRUE(ec_not_responding());
    EXPECT_FALSE(ec_flash_erase_block(0)) << "a silent EC takes no request";
    ec_flash_leave();
    EXPECT_EQ(machine.bus().trace_text(),
              "R 0066 00\nW 0066 DC\nR 0066 00\nW 0066 04\nR 0066 00 x65536\nR 0062 00\n");
}

struct OpcodeCase {
    uint8_t id;
    uint8_t opcode;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter. Without
// int() the byte would be streamed as a character.
void PrintTo(const OpcodeCase &c, std::ostream *out) {
    *out << "id " << int(c.id);
}

class ProgramOpcode : public ::testing::TestWithParam<OpcodeCase> {};

TEST_P(ProgramOpcode, FollowsTheIdentityByte) {
    sim::MachineConfig c;
    c.flash_size = 1024 * 1024;
    c.flash_id = GetParam().id;
    sim::Machine machine(c);
    sim::Session session(machine, false);
    reset_program_state();
    controller_state.port_pair = PortPair{DATA_PORT, COMMAND_PORT};
    ec_flash_enter();
    ec_flash_read_id();
    Buffer a = mem_alloc(HALF);
    Buffer b = mem_alloc(HALF);
    buffer_fill(a, 0x11, HALF);
    buffer_fill(b, 0x22, HALF);
    EXPECT_TRUE(ec_flash_program_block(3, a, b));
    std::vector<uint8_t> bytes;
    for (const sim::TraceEntry &e : machine.bus().trace()) {
        if (e.write && e.port == COMMAND_PORT) {
            bytes.insert(bytes.end(), e.repeat, e.value);
        }
    }
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xDC, 0x04, 0x02, GetParam().opcode, 0x03, 0x00, 0x00}));
    // Whichever opcode, byte i lands at block 3's address + i.
    EXPECT_EQ(machine.ec().flash()[3 * 65536], 0x11);
    EXPECT_EQ(machine.ec().flash()[3 * 65536 + HALF - 1], 0x11);
    EXPECT_EQ(machine.ec().flash()[3 * 65536 + HALF], 0x22);
    EXPECT_EQ(machine.ec().flash()[4 * 65536 - 1], 0x22);
    EXPECT_EQ(machine.ec().flash()[4 * 65536], 0xFF);
}

// 0xBE, next to 0xBF, and the extremes 0x00 and 0xFF would catch a comparison by range instead of
// by equality.
INSTANTIATE_TEST_SUITE_P(Ids, ProgramOpcode,
                         ::testing::Values(OpcodeCase{0xBF, 0xAD}, OpcodeCase{0x00, 0x02},
                                           OpcodeCase{0xFF, 0x02}, OpcodeCase{0xBE, 0x02},
                                           OpcodeCase{0xEF, 0x02}));

TEST_F(EcFlashRequest, ProgramSendsHalfAThenHalfBAndReadBackFillsTheBuffersInOrder) {
    ec_flash_enter();
    ec_flash_read_id();
    Buffer a = filled(half_a_byte);
    Buffer b = filled(half_b_byte);
    EXPECT_TRUE(ec_flash_program_block(255, a, b));
    std::vector<uint8_t> sent = data_written();
    ASSERT_EQ(sent.size(), 2u * HALF);
    for (uint32_t i = 0; i < HALF; ++i) {
        ASSERT_EQ(sent[i], half_a_byte(static_cast<uint16_t>(i))) << i;
        ASSERT_EQ(sent[HALF + i], half_b_byte(static_cast<uint16_t>(i))) << i;
    }

    Buffer back_a = mem_alloc(HALF);
    Buffer back_b = mem_alloc(HALF);
    buffer_fill(back_a, 0x00, HALF);
    buffer_fill(back_b, 0x00, HALF);
    EXPECT_TRUE(ec_flash_read_block(255, back_a, back_b));
    std::vector<uint8_t> requests = command_bytes();
    EXPECT_EQ(std::vector<uint8_t>(requests.end() - 7, requests.end()),
              (std::vector<uint8_t>{0x02, 0x02, 0xFF, 0x00, 0x00, 0x03, 0xFF}));
    for (uint32_t i = 0; i < HALF; ++i) {
        ASSERT_EQ(buffer_read_byte(back_a, static_cast<uint16_t>(i)),
                  half_a_byte(static_cast<uint16_t>(i)));
        ASSERT_EQ(buffer_read_byte(back_b, static_cast<uint16_t>(i)),
                  half_b_byte(static_cast<uint16_t>(i)));
    }
    // The flash at 1 MiB wraps: block 255 is block 15 of this part.
    EXPECT_EQ(machine_.ec().flash()[15 * 65536 + 1], half_a_byte(1));
}

} // namespace
