// The simulated EC: requests, the busy model of its status register, the data port, the flash
// (wrap, AND-programming, erase) and the faults it can be given.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sim/machine.h"

namespace {

using sim::EC_STATUS_IBF;
using sim::EC_STATUS_OBF;

// Each test builds a small simulated machine, drives its EC over the bus, and checks the outcome
// both from the bus and by looking straight into the EC's flash and request log. EcHost waits for
// IBF to clear before it writes; two tests write past that wait on purpose. Busy time is counted
// in status reads, so how often a test reads the status matters as much as what it sees. The EC
// acts on flash requests only between 0xDC and 0xFE, and faults are set in the config before the
// machine is built.
constexpr uint32_t BLOCK = 65536;
// Blocks 0 to 3 exist; a higher block number wraps, so block 4 would be block 0 again.
constexpr uint32_t SMALL_FLASH = 4 * BLOCK;
// Counted in status reads, not time. It has to stay above the largest latency a test configures,
// or a healthy wait is reported as a failure.
constexpr int WAIT_BOUND = 1000000;

// A host that keeps the handshake, straight on the bus, and counts what it did.
class EcHost {
  public:
    // The ports are asked of the EC, so the host follows whichever pair the config chose. It keeps
    // a reference, so the machine must outlive it.
    explicit EcHost(sim::Machine &machine)
        : machine_(machine), data_(machine.ec().data_port()),
          command_(machine.ec().command_port()) {}

    // Not a passive look: while the EC is busy, each call uses up one read of its busy time. An
    // extra call in a test shifts every count after it.
    uint8_t status() { return machine_.bus().read(command_); }
    // Status reads until IBF clears, the clearing read included.
    int wait_taken() {
        // Counting from 1 makes the result the latency plus one: a latency of 40 gives 40 busy
        // reads and returns 41, a latency of 0 returns 1.
        for (int reads = 1; reads <= WAIT_BOUND; ++reads) {
            if ((status() & EC_STATUS_IBF) == 0) {
                return reads;
            }
        }
        // This failure does not stop the test, so the caller still goes on to its write.
        ADD_FAILURE() << "IBF never cleared";
        return WAIT_BOUND;
    }
    void command(uint8_t value) {
        // The wait stands before the write and not after it, so the EC is still busy with this
        // byte on return and a test can watch the whole busy period from its first read.
        wait_taken();
        machine_.bus().write(command_, value);
    }
    void commands(const std::vector<uint8_t> &values) {
        for (uint8_t value : values) {
            command(value);
        }
    }
    void data(uint8_t value) {
        // IBF covers both ports, so a data byte needs the same wait as a command.
        wait_taken();
        machine_.bus().write(data_, value);
    }
    // Waits for OBF at most max_polls status reads, then reads the data port either way.
    uint8_t read(int max_polls = 65536) {
        // Running out of polls is no failure here. With an EC that offers nothing, the caller gets
        // whatever the port last held, and only the comparison in the test shows it.
        for (int i = 0; i < max_polls; ++i) {
            if ((status() & EC_STATUS_OBF) != 0) {
                break;
            }
        }
        // Taking an offered byte makes the EC busy again for ec_latency reads, so the next OBF
        // comes only after that.
        return machine_.bus().read(data_);
    }
    // Skips the wait for OBF, to see what the port holds when nothing need be on offer.
    uint8_t read_data_port() { return machine_.bus().read(data_); }
    // The five command bytes must all go first; the data bytes then follow through the data port
    // and land from the start of the block. The old contents are not erased, so callers that want
    // the exact image back need an erased block.
    void program(uint8_t block, const std::vector<uint8_t> &bytes, uint8_t opcode = 0x02) {
        commands({0x02, opcode, block, 0x00, 0x00});
        for (uint8_t value : bytes) {
            data(value);
        }
    }
    // The erase happens on the fifth byte. The flash already shows 0xFF on return, while the
    // status stays busy for erase_latency reads.
    void erase(uint8_t block) { commands({0x01, 0xD8, block, 0x00, 0x00}); }
    // Takes exactly one block, which also ends the stream. Do not use it on a silent EC: each of
    // the 65,536 bytes would use up its 65,536 polls, over four billion status reads.
    std::vector<uint8_t> read_block(uint8_t block) {
        commands({0x03, block});
        std::vector<uint8_t> bytes(BLOCK);
        for (uint8_t &value : bytes) {
            value = read();
        }
        return bytes;
    }

  private:
    sim::Machine &machine_;
    uint16_t data_;
    uint16_t command_;
};

// Everything but the size keeps its default. Some tests lean on the default ec_latency giving
// exactly one busy read per byte.
sim::MachineConfig small_config() {
    sim::MachineConfig config;
    config.flash_size = SMALL_FLASH;
    return config;
}

std::vector<uint8_t> pattern(uint32_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i) {
        // The i >> 8 term shifts each 256-byte page by one, so a page put in its neighbour's place
        // shows. With seed 1, offset 0 holds 1 and offset 256 holds 2. The sequence starts over
        // every 65,536 bytes.
        bytes[i] = static_cast<uint8_t>((i * 7 + seed + (i >> 8)) & 0xFF);
    }
    return bytes;
}

// Copies from the EC's memory without touching the bus, so it costs no busy time. The block number
// is not wrapped here and must lie within the flash.
std::vector<uint8_t> flash_block(const sim::Machine &machine, uint32_t block) {
    const auto &flash = machine.ec().flash();
    return std::vector<uint8_t>(flash.begin() + block * BLOCK, flash.begin() + (block + 1) * BLOCK);
}

std::vector<uint8_t> statuses(EcHost &host, int count) {
    std::vector<uint8_t> seen;
    for (int i = 0; i < count; ++i) {
        // The order matters: each read moves the busy count on by one.
        seen.push_back(host.status());
    }
    return seen;
}

// --- the busy model ---

struct LatencyCase {
    // Both latencies are numbers of status reads that show IBF.
    uint32_t ec_latency;
    uint32_t erase_latency;
};

class SimEcBusyModel : public ::testing::TestWithParam<LatencyCase> {};

TEST_P(SimEcBusyModel, EachByteIsBusyForItsLatencyThenReady) {
    sim::MachineConfig config = small_config();
    config.ec_latency = GetParam().ec_latency;
    config.erase_latency = GetParam().erase_latency;
    sim::Machine machine(config);
    EcHost host(machine);
    const uint32_t latency = GetParam().ec_latency;

    host.command(0xDC);
    // For a latency of 3 this is IBF three times, then the ready value. For 0 only the ready value
    // is left, so IBF must not show at all.
    std::vector<uint8_t> expected(latency, EC_STATUS_IBF);
    expected.push_back(0x00);
    EXPECT_EQ(statuses(host, latency + 1), expected) << "after FLASH_ENTER";

    host.command(0x04);
    // Only the last entry changes from step to step. OBF must stay hidden during the busy reads
    // and appear in the same read that first shows IBF clear.
    expected.back() = EC_STATUS_OBF;
    EXPECT_EQ(statuses(host, latency + 1), expected) << "after FLASH_READ_ID";
    EXPECT_EQ(host.read_data_port(), 0xEF);
    expected.back() = 0x00;
    EXPECT_EQ(statuses(host, latency + 1), expected) << "after the data read";

    // Four of the five erase bytes: these still cost the ordinary latency, since nothing is erased
    // yet.
    host.commands({0x01, 0xD8, 0x00, 0x00});
    EXPECT_EQ(statuses(host, latency + 1), expected) << "after an erase parameter";
    host.command(0x00);
    // The fifth byte starts the erase, so erase_latency replaces ec_latency. In the second case
    // that is 100 busy reads instead of 1.
    std::vector<uint8_t> after_erase(GetParam().erase_latency, EC_STATUS_IBF);
    after_erase.push_back(0x00);
    EXPECT_EQ(statuses(host, GetParam().erase_latency + 1), after_erase)
        << "after the erase's last byte";

    // A complete program header, so the byte that follows on the data port is one the EC expects.
    host.commands({0x02, 0x02, 0x00, 0x00, 0x00});
    host.data(0x12);
    expected.back() = 0x00;
    EXPECT_EQ(statuses(host, latency + 1), expected) << "after a data byte";
}

INSTANTIATE_TEST_SUITE_P(Latencies, SimEcBusyModel,
                         ::testing::Values(LatencyCase{0, 0}, LatencyCase{1, 100},
                                           LatencyCase{3, 7}));

TEST(SimEcDataPort, ReadsZeroBeforeAnyOfferThenTheLastByteOffered) {
    sim::Machine machine(small_config());
    EcHost host(machine);
    EXPECT_EQ(host.read_data_port(), 0x00);
    EXPECT_EQ(host.status(), 0x00) << "a read of nothing moves no byte, so no busy time";
    host.commands({0xDC, 0x04});
    EXPECT_EQ(host.read(), 0xEF);
    // Uses up the busy time caused by the data read, so the next status shows the settled state.
    host.wait_taken();
    EXPECT_EQ(host.status(), 0x00) << "the identity is offered once";
    // Reading again with OBF clear repeats the old byte and, as the status below shows, starts no
    // busy time.
    EXPECT_EQ(host.read_data_port(), 0xEF);
    EXPECT_EQ(host.read_data_port(), 0xEF);
    EXPECT_EQ(host.status(), 0x00);
}

TEST(SimEcStatus, ShowsOnlyObfAndIbf) {
    sim::Machine machine(small_config());
    EcHost host(machine);
    host.command(0xDC);
    // One read after the command the EC is still busy, so IBF may be set here; the mask removes it
    // and any other bit fails the test.
    EXPECT_EQ(host.status() & ~(EC_STATUS_OBF | EC_STATUS_IBF), 0);
    host.command(0x04);
    // These two reads depend on the default latency of one: the first is the busy read, the second
    // already shows the identity on offer.
    EXPECT_EQ(host.status(), EC_STATUS_IBF);
    EXPECT_EQ(host.status(), EC_STATUS_OBF);
}

TEST(SimEcStatus, AWriteWhileBusyIsTakenAndCounted) {
    sim::Machine machine(small_config());
    EcHost host(machine);
    host.command(0xDC);
    // Goes straight to the bus because host.command() would first wait for IBF to clear, and the
    // write would no longer come while busy.
    machine.bus().write(machine.ec().command_port(), 0x04);
    EXPECT_EQ(machine.ec().writes_while_busy(), 1u);
    // The identity can only be there if the early 0x04 was carried out and not just counted.
    EXPECT_EQ(host.read(), 0xEF);
}

// --- the requests ---

class SimEcReadId : public ::testing::TestWithParam<uint8_t> {};

TEST_P(SimEcReadId, OffersTheConfiguredIdentity) {
    sim::MachineConfig config = small_config();
    config.flash_id = GetParam();
    sim::Machine machine(config);
    EcHost host(machine);
    host.commands({0xDC, 0x04});
    EXPECT_EQ(host.read(), GetParam());
    EXPECT_TRUE(machine.ec().in_flash_mode());
}

INSTANTIATE_TEST_SUITE_P(Identities, SimEcReadId, ::testing::Values(0xEF, 0xBF, 0x00, 0xFF));

TEST(SimEcRequests, EraseSetsOnlyItsBlockToFF) {
    sim::MachineConfig config = small_config();
    config.flash_in = pattern(SMALL_FLASH, 1);
    sim::Machine machine(config);
    EcHost host(machine);
    host.command(0xDC);
    // Block 2 has a neighbour on each side, so an erase that runs over in either direction changes
    // a block checked below.
    host.erase(2);
    EXPECT_EQ(flash_block(machine, 2), std::vector<uint8_t>(BLOCK, 0xFF));
    for (uint32_t block : {0u, 1u, 3u}) {
        EXPECT_EQ(flash_block(machine, block),
                  std::vector<uint8_t>(config.flash_in.begin() + block * BLOCK,
                                       config.flash_in.begin() + (block + 1) * BLOCK));
    }
}

class SimEcProgramOpcode : public ::testing::TestWithParam<uint8_t> {};

TEST_P(SimEcProgramOpcode, StoresOldAndNewFromOffsetZero) {
    sim::MachineConfig config = small_config();
    config.flash_in = pattern(SMALL_FLASH, 3);
    sim::Machine machine(config);
    EcHost host(machine);
    const std::vector<uint8_t> image = pattern(BLOCK, 11);
    // No erase before the program, so the old contents take part. At offset 1 the old byte is 10
    // and the new one 18; 10 & 18 stores 2, which is neither of them.
    host.command(0xDC);
    host.program(1, image, GetParam());
    for (uint32_t i = 0; i < BLOCK; ++i) {
        // An assert, so a wrong block stops at its first bad offset and does not report up to
        // 65,536 failures.
        ASSERT_EQ(machine.ec().flash()[BLOCK + i], config.flash_in[BLOCK + i] & image[i])
            << "offset " << i;
    }
    EXPECT_EQ(machine.ec().requests().back().data_bytes, BLOCK);
}

INSTANTIATE_TEST_SUITE_P(Opcodes, SimEcProgramOpcode, ::testing::Values(0x02, 0xAD));

TEST(SimEcRequests, EraseProgramReadBackRoundTrip) {
    sim::Machine machine(small_config());
    EcHost host(machine);
    const std::vector<uint8_t> image = pattern(BLOCK, 5);
    host.command(0xDC);
    // With no flash_in the flash is 0xFF already, so this erase changes no byte; it is here to
    // take its place in the request log checked below.
    host.erase(3);
    host.program(3, image);
    EXPECT_EQ(flash_block(machine, 3), image);
    EXPECT_EQ(host.read_block(3), image);
    // The last data read left the EC busy. Without this wait the next status would show IBF.
    host.wait_taken();
    EXPECT_EQ(host.status(), 0x00) << "nothing offered after the 65,536th byte";
    host.command(0xFE);
    EXPECT_FALSE(machine.ec().in_flash_mode());
    // One entry per request, in order; parameters and data bytes add none. Entry 3 is therefore
    // the block read.
    const std::vector<uint8_t> codes = {0xDC, 0x01, 0x02, 0x03, 0xFE};
    ASSERT_EQ(machine.ec().requests().size(), codes.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(machine.ec().requests()[i].code, codes[i]);
    }
    EXPECT_EQ(machine.ec().requests()[3].data_bytes, BLOCK);
    EXPECT_EQ(machine.ec().request_count(0x03), 1);
}

TEST(SimEcRequests, AddressesWrapAtTheFlashSize) {
    sim::MachineConfig config = small_config();
    config.flash_size = 2 * BLOCK;
    sim::Machine machine(config);
    EcHost host(machine);
    const std::vector<uint8_t> image = pattern(BLOCK, 9);
    host.command(0xDC);
    // Block 3 starts at 196,608, and modulo the flash size of 131,072 that is 65,536, the start of
    // block 1.
    host.program(3, image);
    EXPECT_EQ(flash_block(machine, 1), image) << "block 3 of a 2-block flash is block 1";
    EXPECT_EQ(flash_block(machine, 0), std::vector<uint8_t>(BLOCK, 0xFF));
    // Blocks 5 and 7 are odd too, so the read and the erase below also reach block 1.
    EXPECT_EQ(host.read_block(5), image);
    host.erase(7);
    EXPECT_EQ(flash_block(machine, 1), std::vector<uint8_t>(BLOCK, 0xFF));
}

TEST(SimEcRequests, ANonMultipleFlashSizeWrapsByteByByte) {
    sim::MachineConfig config = small_config();
    // The wrap has to be applied to each byte's address: taken once for the start of the block, it
    // would run 65,520 bytes past the end.
    config.flash_size = BLOCK + 16;
    sim::Machine machine(config);
    EcHost host(machine);
    host.command(0xDC);
    host.program(1, std::vector<uint8_t>(BLOCK, 0x00));
    // Block 1 starts at 65,536: 16 bytes fit, the other 65,520 go to 0 upward.
    std::vector<uint8_t> expected(BLOCK + 16, 0x00);
    // Offsets 65,520 to 65,535 lie between the end of the wrapped part and the start of block 1,
    // so they get no byte and stay 0xFF.
    std::fill(expected.begin() + (BLOCK - 16), expected.begin() + BLOCK, 0xFF);
    EXPECT_EQ(machine.ec().flash(), expected);
}

struct IgnoredCase {
    // Becomes part of the test's name, so it must be unique among the cases and made of letters,
    // digits or underscores.
    const char *name;
    std::vector<uint8_t> before; // command bytes before the erase of block 0
};

class SimEcIgnoresBytes : public ::testing::TestWithParam<IgnoredCase> {};

TEST_P(SimEcIgnoresBytes, AndLeavesTheFlashAlone) {
    sim::MachineConfig config = small_config();
    config.flash_in = pattern(BLOCK, 2);
    sim::Machine machine(config);
    EcHost host(machine);
    host.commands(GetParam().before);
    // None of the bytes sent from here on is 0xDC, so the EC cannot enter flash mode halfway
    // through.
    host.erase(0);
    // The erase would leave 0xFF and the program 0x00, so either one getting through would spoil
    // the pattern.
    host.program(0, std::vector<uint8_t>(BLOCK, 0x00));
    EXPECT_EQ(flash_block(machine, 0), config.flash_in);
    EXPECT_GT(machine.ec().ignored_bytes(), 0u);
}

// The last case puts an unknown code before 0xFE, to show that the EC still recognises the leave
// after it.
INSTANTIATE_TEST_SUITE_P(Cases, SimEcIgnoresBytes,
                         ::testing::Values(IgnoredCase{"OutsideFlashMode", {}},
                                           IgnoredCase{"AfterLeave", {0xDC, 0xFE}},
                                           IgnoredCase{"UnknownCodeThenLeave", {0xDC, 0x77, 0xFE}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SimEcRequests, UnknownOpcodesAreIgnored) {
    sim::MachineConfig config = small_config();
    config.flash_in = pattern(BLOCK, 4);
    sim::Machine machine(config);
    EcHost host(machine);
    host.command(0xDC);
    // 0x20 stands where the erase opcode 0xD8 belongs.
    host.commands({0x01, 0x20, 0x00, 0x00, 0x00});
    // 0x03 in place of a program opcode. The zeros would clear the block if they were stored; they
    // must not count as data bytes either.
    host.program(0, std::vector<uint8_t>(BLOCK, 0x00), 0x03);
    EXPECT_EQ(flash_block(machine, 0), config.flash_in);
    EXPECT_EQ(machine.ec().requests().back().data_bytes, 0u);
}

TEST(SimEcRequests, AnUnknownCodeDoesNotTakeTheNextByteAsAParameter) {
    sim::Machine machine(small_config());
    EcHost host(machine);
    // Had 0x99 swallowed the 0x04 as its parameter, no identity would be offered and the read
    // below would return 0x00.
    host.commands({0xDC, 0x99, 0x04});
    EXPECT_EQ(host.read(), 0xEF);
}

TEST(SimEcRequests, ACommandEndsAReadStream) {
    sim::Machine machine(small_config());
    EcHost host(machine);
    host.commands({0xDC, 0x03, 0x00});
    EXPECT_EQ(host.read(), 0xFF);
    host.command(0xFE);
    host.wait_taken();
    EXPECT_EQ(host.status(), 0x00);
    // Only the byte the host took is counted, although the stream had a whole block to give.
    EXPECT_EQ(machine.ec().requests()[1].data_bytes, 1u);
}

// --- faults ---

TEST(SimEcFaults, CorruptFlipsBitZeroOfOneByteForTheFirstCountPrograms) {
    sim::MachineConfig config = small_config();
    // The fields are kind, block, offset and count: offset 1234 of block 1, for the first two
    // programs.
    config.faults = {{sim::FaultKind::Corrupt, 1, 1234, 2}};
    sim::Machine machine(config);
    EcHost host(machine);
    std::vector<uint8_t> image = pattern(BLOCK, 6);
    // Bit 0 is set here, so the fault turns 0x5B into 0x5A by clearing a bit, which programming
    // can do.
    image[1234] = 0x5B;
    host.command(0xDC);
    for (int program = 1; program <= 3; ++program) {
        // Needed in every round: without it the third program would AND 0x5B onto the 0x5A left by
        // the second, and bit 0 would stay clear after the fault had ended.
        host.erase(1);
        host.program(1, image);
        std::vector<uint8_t> expected = image;
        if (program <= 2) {
            expected[1234] = 0x5A;
        }
        EXPECT_EQ(host.read_block(1), expected) << "program " << program;
    }
    host.erase(0);
    host.program(0, image);
    EXPECT_EQ(flash_block(machine, 0), image) << "other blocks are clean";
}

TEST(SimEcFaults, CorruptWithAClearBitZeroStillReadsBackWrongAfterAnErase) {
    sim::MachineConfig config = small_config();
    config.faults = {{sim::FaultKind::Corrupt, 0, 0, 1}};
    sim::Machine machine(config);
    EcHost host(machine);
    // Here the flip has to set a bit. That works only on an erased byte, where 0xFF & 0x01 gives
    // 0x01; over an old 0x00 it would leave no trace.
    std::vector<uint8_t> image(BLOCK, 0x00);
    host.command(0xDC);
    host.erase(0);
    host.program(0, image);
    EXPECT_EQ(machine.ec().flash()[0], 0x01);
}

TEST(SimEcFaults, SilentNeverSetsObfFromTheReadOfItsBlockOn) {
    sim::MachineConfig config = small_config();
    config.flash_in = pattern(2 * BLOCK, 8);
    config.faults = {{sim::FaultKind::Silent, 1}};
    sim::Machine machine(config);
    EcHost host(machine);
    host.command(0xDC);
    const std::vector<uint8_t> block0(config.flash_in.begin(), config.flash_in.begin() + BLOCK);
    // This read also leaves a known byte in the data port for the stale-byte check below.
    EXPECT_EQ(host.read_block(0), block0) << "block 0 reads before the fault";
    EXPECT_FALSE(machine.ec().silent());
    host.commands({0x03, 0x01});
    // IBF still clears, since a silent EC goes on taking bytes; only OBF is missing.
    host.wait_taken();
    EXPECT_EQ(statuses(host, 3), std::vector<uint8_t>(3, 0x00));
    EXPECT_EQ(host.read_data_port(), block0.back()) << "the data port keeps its last byte";
    // A different request shows that the silence outlasts the read that set it off.
    host.command(0x04);
    host.wait_taken();
    EXPECT_EQ(host.status(), 0x00) << "nothing is offered any more";
    EXPECT_TRUE(machine.ec().silent());
}

TEST(SimEcFaults, SilentFromIdNeverOffersTheIdentityNorAnythingAfter) {
    sim::MachineConfig config = small_config();
    config.flash_in = pattern(BLOCK, 12);
    config.faults = {{sim::FaultKind::SilentFromId}};
    sim::Machine machine(config);
    EcHost host(machine);
    host.command(0xDC);
    EXPECT_FALSE(machine.ec().silent()) << "entering the mode is still answered";
    host.command(0x04);
    host.wait_taken();
    EXPECT_EQ(statuses(host, 3), std::vector<uint8_t>(3, 0x00));
    // Still the port's starting value, since the identity was held back before it reached the
    // port.
    EXPECT_EQ(host.read_data_port(), 0x00) << "nothing was ever offered";
    EXPECT_TRUE(machine.ec().silent());
    host.commands({0x03, 0x00});
    host.wait_taken();
    EXPECT_EQ(host.status(), 0x00) << "a read request gets no byte either";
    host.erase(0);
    EXPECT_EQ(flash_block(machine, 0), std::vector<uint8_t>(BLOCK, 0xFF))
        << "the silent EC still takes requests";
}

TEST(SimEcFaults, FlakyReadFlipsBitZeroAt4660ForTheFirstNReadsOfItsBlock) {
    sim::MachineConfig config = small_config();
    config.flash_in = pattern(2 * BLOCK, 13);
    // The 0 fills the offset field, which has no say here: the flipped byte is at 4660 all the
    // same. The 2 is the number of flaky reads.
    config.faults = {{sim::FaultKind::FlakyRead, 1, 0, 2}};
    sim::Machine machine(config);
    EcHost host(machine);
    host.command(0xDC);
    const std::vector<uint8_t> block0(config.flash_in.begin(), config.flash_in.begin() + BLOCK);
    const std::vector<uint8_t> block1(config.flash_in.begin() + BLOCK,
                                      config.flash_in.begin() + 2 * BLOCK);
    std::vector<uint8_t> flaky = block1;
    flaky[4660] ^= 0x01;
    EXPECT_EQ(host.read_block(0), block0) << "other blocks read right";
    EXPECT_EQ(host.read_block(1), flaky) << "read 1";
    // A read of another block between the two flaky ones must not use up the count.
    EXPECT_EQ(host.read_block(0), block0);
    EXPECT_EQ(host.read_block(1), flaky) << "read 2";
    EXPECT_EQ(host.read_block(1), block1) << "read 3";
    EXPECT_EQ(flash_block(machine, 1), block1) << "the flash itself stays right";
}

TEST(SimEcFaults, FlakyReadCountsAReadCutShortByACommand) {
    sim::MachineConfig config = small_config();
    config.flash_in = pattern(BLOCK, 14);
    config.faults = {{sim::FaultKind::FlakyRead, 0, 0, 1}};
    sim::Machine machine(config);
    EcHost host(machine);
    // Only one byte of this read is taken, so it never gets as far as offset 4660, yet it must use
    // up the single flaky read.
    host.commands({0xDC, 0x03, 0x00});
    EXPECT_EQ(host.read(), config.flash_in[0]);
    EXPECT_EQ(host.read_block(0), config.flash_in) << "the first read request was the flaky one";
}

TEST(SimEcFaults, StuckIbfAfterTheEraseOfItsBlock) {
    sim::MachineConfig config = small_config();
    config.faults = {{sim::FaultKind::StuckIbf, 2}};
    sim::Machine machine(config);
    EcHost host(machine);
    host.command(0xDC);
    host.erase(1);
    host.wait_taken();
    EXPECT_FALSE(machine.ec().stuck());
    host.erase(2);
    // A thousand reads stand in for "for ever" here; the wait in EcHost would run to its bound and
    // report a failure.
    EXPECT_EQ(statuses(host, 1000), std::vector<uint8_t>(1000, EC_STATUS_IBF));
    // Written straight to the bus for the same reason. Unlike a write during ordinary busy time,
    // this one is counted but not taken, so flash mode stays on.
    machine.bus().write(machine.ec().command_port(), 0xFE);
    EXPECT_TRUE(machine.ec().in_flash_mode()) << "the stuck EC takes nothing";
    EXPECT_EQ(machine.ec().writes_while_busy(), 1u);
    EXPECT_TRUE(machine.ec().stuck());
}

TEST(SimEcFaults, IgnoreEraseTakesTheEraseOfItsBlockAndKeepsTheFlash) {
    sim::MachineConfig config = small_config();
    config.flash_in = pattern(SMALL_FLASH, 15);
    config.erase_latency = 40;
    config.faults = {{sim::FaultKind::IgnoreErase, 2}};
    sim::Machine machine(config);
    EcHost host(machine);
    host.command(0xDC);
    host.erase(2);
    // Busy for its erase as ever, then ready for the next request.
    EXPECT_EQ(host.wait_taken(), static_cast<int>(config.erase_latency) + 1);
    EXPECT_EQ(flash_block(machine, 2), std::vector<uint8_t>(config.flash_in.begin() + 2 * BLOCK,
                                                            config.flash_in.begin() + 3 * BLOCK));
    host.erase(1);
    EXPECT_EQ(flash_block(machine, 1), std::vector<uint8_t>(BLOCK, 0xFF)) << "other blocks erase";
    EXPECT_FALSE(machine.ec().stuck());
    EXPECT_FALSE(machine.ec().silent());
}

// The request is whole when its last parameter is taken; the cut comes right then.
TEST(SimEcFaults, PowerCutThrowsAtTheEraseOfItsBlockOnceTheBusHasTheByte) {
    sim::MachineConfig config = small_config();
    config.flash_in = pattern(SMALL_FLASH, 16);
    config.faults = {{sim::FaultKind::PowerCut, 2}};
    sim::Machine machine(config);
    EcHost host(machine);
    host.command(0xDC);
    host.erase(1);
    host.wait_taken();
    EXPECT_FALSE(machine.ec().power_cut());
    host.commands({0x01, 0xD8, 2, 0x00});
    EXPECT_FALSE(machine.ec().power_cut()) << "not before the request is whole";
    host.wait_taken();
    try {
        machine.bus().write(machine.ec().command_port(), 0x00);
        ADD_FAILURE() << "no power cut";
    } catch (const sim::PowerCut &cut) {
        EXPECT_EQ(cut.block, 2u);
    }
    EXPECT_TRUE(machine.ec().power_cut());
    const sim::TraceEntry &last = machine.bus().trace().back();
    EXPECT_TRUE(last.write);
    EXPECT_EQ(last.port, machine.ec().command_port());
    EXPECT_EQ(last.value, 0x00);
    EXPECT_EQ(flash_block(machine, 1), std::vector<uint8_t>(BLOCK, 0xFF));
    EXPECT_EQ(flash_block(machine, 2), std::vector<uint8_t>(config.flash_in.begin() + 2 * BLOCK,
                                                            config.flash_in.begin() + 3 * BLOCK))
        << "the EC did not act on the erase";
}

TEST(SimEcFaults, PowerCutCallsTheMachinesHandlerOnceAndTheEcTakesNothingMore) {
    sim::MachineConfig config = small_config();
    config.flash_in = pattern(SMALL_FLASH, 17);
    config.faults = {{sim::FaultKind::PowerCut, 3}};
    sim::Machine machine(config);
    std::vector<uint32_t> cuts;
    machine.set_on_power_cut([&cuts](uint32_t block) { cuts.push_back(block); });
    EcHost host(machine);
    host.command(0xDC);
    host.erase(3);
    EXPECT_EQ(cuts, std::vector<uint32_t>{3});
    const uint16_t command = machine.ec().command_port();
    const size_t requests = machine.ec().requests().size();
    for (uint8_t value : {0x01, 0xD8, 0x03, 0x00, 0x00, 0xFE}) {
        machine.bus().write(command, value);
    }
    EXPECT_EQ(cuts, std::vector<uint32_t>{3}) << "the handler ran again";
    EXPECT_EQ(machine.ec().requests().size(), requests);
    EXPECT_TRUE(machine.ec().in_flash_mode());
    EXPECT_EQ(machine.bus().read(command), 0xFF);
    EXPECT_EQ(machine.bus().read(machine.ec().data_port()), 0xFF);
    EXPECT_EQ(flash_block(machine, 3),
              std::vector<uint8_t>(config.flash_in.begin() + 3 * BLOCK, config.flash_in.end()));
}

TEST(SimEcFaults, WithoutPowerCutNoWriteIsWatched) {
    sim::MachineConfig config = small_config();
    config.faults = {{sim::FaultKind::IgnoreErase, 2}};
    sim::Machine machine(config);
    bool called = false;
    machine.set_on_power_cut([&called](uint32_t) { called = true; });
    EcHost host(machine);
    host.command(0xDC);
    host.erase(2);
    host.erase(3);
    EXPECT_FALSE(called);
    EXPECT_FALSE(machine.ec().power_cut());
}

// --- where it answers ---

struct PairCase {
    // Index into EC_PORT_PAIRS. With no_ec set it makes no difference, as no pair may answer then.
    int ec_pair;
    bool no_ec;
};

class SimEcPorts : public ::testing::TestWithParam<PairCase> {};

TEST_P(SimEcPorts, AnswersOnlyAtItsPair) {
    sim::MachineConfig config = small_config();
    config.ec_pair = GetParam().ec_pair;
    config.no_ec = GetParam().no_ec;
    sim::Machine machine(config);
    for (int pair = 0; pair < sim::EC_PAIR_COUNT; ++pair) {
        const sim::EcPortPair ports = sim::EC_PORT_PAIRS[pair];
        const bool answers = !GetParam().no_ec && pair == GetParam().ec_pair;
        // An idle EC gives 0x00 on both ports, while a port nobody answers reads 0xFF. The status
        // is read first, before the data port is touched.
        EXPECT_EQ(machine.bus().read(ports.command_port), answers ? 0x00 : 0xFF) << pair;
        EXPECT_EQ(machine.bus().read(ports.data_port), answers ? 0x00 : 0xFF) << pair;
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, SimEcPorts,
                         ::testing::Values(PairCase{0, false}, PairCase{1, false},
                                           PairCase{2, false}, PairCase{0, true},
                                           PairCase{2, true}));

TEST(SimEcFlash, StartsFromFlashInPaddedWithFF) {
    sim::MachineConfig config = small_config();
    config.flash_in = {0x01, 0x02, 0x03};
    sim::Machine machine(config);
    ASSERT_EQ(machine.ec().flash().size(), SMALL_FLASH);
    EXPECT_EQ(machine.ec().flash()[0], 0x01);
    EXPECT_EQ(machine.ec().flash()[2], 0x03);
    // None of the three given bytes is 0xFF, so the count must be exactly 262,144 - 3 = 262,141.
    // The cast matches the signed type std::count returns.
    EXPECT_EQ(std::count(machine.ec().flash().begin(), machine.ec().flash().end(), 0xFF),
              static_cast<long>(SMALL_FLASH - 3));
}

} // namespace
