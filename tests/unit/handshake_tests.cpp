// The byte handshake: how many status reads each operation makes, what it writes and where,
// and how its waits end.
#include "controller/handshake.h"

#include "controller/kbc.h"
#include "driver/morvi_main.h"
#include "platform/sim/session.h"
#include "sim/machine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Status is read at the command port while bytes to and from the EC pass through the data port.
// The expected traces spell the two out as 0066 and 0062, so a change here has to be carried into
// those strings.
const uint16_t DATA_PORT = 0x62;
const uint16_t COMMAND_PORT = 0x66;
// Must differ from 0xFF, which a read returns once the EC is marked silent, so that a byte taken
// from the port can be told from a read that touched none.
const uint8_t DATA_BYTE = 0x5A;

// A device whose status is a function of how many status reads came before.
class ScriptedDevice : public sim::PortDevice {
  public:
    // The default has OBF and IBF both clear: a write goes through at its first status read, while
    // a read waits until its polls run out.
    std::function<uint8_t(uint64_t)> status = [](uint64_t) { return uint8_t{0x00}; };
    uint8_t read(uint16_t port) override {
        // Any port but the data port counts as a status read, so 0x66 and 0x64 share one counter.
        // The script gets the number of earlier reads: 0 at the first one. Replacing the script in
        // mid-test does not restart the count.
        return port == DATA_PORT ? DATA_BYTE : status(status_reads_++);
    }
    void write(uint16_t, uint8_t) override {}

  private:
    uint64_t status_reads_ = 0;
};

// A machine with nothing but the scripted device at the EC ports and port 0x64.
struct Rig {
    static sim::MachineConfig config() {
        sim::MachineConfig c;
        c.no_ec = true;
        c.no_kbc = true;
        return c;
    }
    // The handshake's state is global and would carry over from the test before, so it is reset
    // first. The port pair goes in after the reset, so that the reset cannot undo it.
    Rig() : machine(config()), session(machine, false) {
        reset_program_state();
        machine.bus().attach(DATA_PORT, &device);
        machine.bus().attach(COMMAND_PORT, &device);
        machine.bus().attach(KBC_COMMAND_PORT, &device);
        controller_state.port_pair = PortPair{DATA_PORT, COMMAND_PORT};
    }
    // The bus is given this device's address, so the device is declared before the machine and
    // destroyed after it. The session is built on the machine and therefore comes last.
    ScriptedDevice device;
    sim::Machine machine;
    sim::Session session;
};

// GoogleTest builds a new fixture for each test, so the status count, the trace and the clock
// start afresh. Equal accesses in a row are one trace entry with a repeat count, shown as " x1000"
// in the text.
class Handshake : public ::testing::Test {
  protected:
    std::string trace() const { return rig_.machine.bus().trace_text(); }
    uint64_t now_us() const { return rig_.machine.clock().now_us(); }
    const std::vector<sim::TraceEntry> &entries() const { return rig_.machine.bus().trace(); }
    uint64_t accesses() const { return rig_.machine.bus().access_count(); }

    Rig rig_;
    ScriptedDevice &device_ = rig_.device;
};

// The second argument is the status read count, ignored here; std::bind fixes the first to give a
// device whose status never changes.
uint8_t always(uint8_t value, uint64_t) {
    return value;
}

TEST_F(Handshake, ReadTakesAWaitingByteAtTheFirstStatusRead) {
    device_.status = [](uint64_t) { return uint8_t{0x01}; };
    EXPECT_EQ(ec_read_data(), DATA_BYTE);
    EXPECT_EQ(trace(), "R 0066 01\nR 0062 5A\n");
}

TEST(HandshakeRead, TakesTheByteAtTheStatusReadThatFirstShowsObf) {
    // 2 is the shortest wait, 300 is well inside the limit, and EC_READ_MAX_POLLS puts the byte at
    // the very last poll, which must still count as an answer. Each value gets its own rig, so the
    // status count starts at 0.
    for (uint64_t n : {uint64_t{2}, uint64_t{300}, uint64_t{EC_READ_MAX_POLLS}}) {
        SCOPED_TRACE(n);
        Rig rig;
        rig.device.status = [n](uint64_t reads) { return uint8_t(reads + 1 == n ? 0x01 : 0x00); };
        EXPECT_EQ(ec_read_data(), DATA_BYTE);
        // One waiting read is printed without a repeat count. With n = 300 the line is "R 0066 00
        // x299", followed by the read that shows OBF.
        std::string waiting = n == 2 ? "R 0066 00\n" : "R 0066 00 x" + std::to_string(n - 1) + "\n";
        EXPECT_EQ(rig.machine.bus().trace_text(), waiting + "R 0066 01\nR 0062 5A\n");
    }
}

TEST_F(Handshake, ReadThatIsNeverOfferedGivesUpAfter65536PollsAndStillReadsTheDataPort) {
    EXPECT_EQ(EC_READ_MAX_POLLS, 65536u);
    EXPECT_EQ(ec_read_data(), DATA_BYTE);
    EXPECT_EQ(trace(), "R 0066 00 x" + std::to_string(EC_READ_MAX_POLLS) + "\nR 0062 5A\n");
    // A single wait that runs out is not enough for ec_read_data to give up on the EC; that takes
    // sixteen in a row.
    EXPECT_FALSE(ec_not_responding());
}

// ec_read_answer polls just as ec_read_data does, but its first wait to run out marks the EC
// silent. From then on a read returns 0xFF and a write returns, both without touching a port.
TEST_F(Handshake, AnAnswerThatNeverComesMarksTheEcSilentAtOnce) {
    EXPECT_EQ(ec_read_answer(), DATA_BYTE);
    EXPECT_EQ(trace(), "R 0066 00 x" + std::to_string(EC_READ_MAX_POLLS) + "\nR 0062 5A\n");
    EXPECT_TRUE(ec_not_responding());
    uint64_t before = accesses();
    EXPECT_EQ(ec_read_data(), 0xFF);
    ec_write_command(0xFE);
    EXPECT_EQ(accesses(), before);
}

TEST_F(Handshake, AnAnswerThatComesLeavesTheEcAnswering) {
    device_.status = [](uint64_t reads) { return uint8_t(reads == 4 ? 0x01 : 0x00); };
    EXPECT_EQ(ec_read_answer(), DATA_BYTE);
    EXPECT_EQ(trace(), "R 0066 00 x4\nR 0066 01\nR 0062 5A\n");
    EXPECT_FALSE(ec_not_responding());
}

TEST_F(Handshake, StatusBitsOtherThanObfAndIbfAreIgnored) {
    // 0xFC has all bits set except OBF and IBF, so the three writes go through at once and the
    // read that follows waits in vain.
    device_.status = std::bind(always, 0xFC, std::placeholders::_1);
    ec_write_command(0x12);
    ec_write_data(0x34);
    kbc_write_command(KBC_DISABLE_KEYBOARD);
    EXPECT_EQ(trace(), "R 0066 FC\nW 0066 12\nR 0066 FC\nW 0062 34\nR 0064 FC\nW 0064 AD\n");
    ec_read_data();
    EXPECT_EQ(entries().back().port, DATA_PORT);
    // The three writes leave two entries each, 0 to 5. Entry 6 is therefore the read's whole wait,
    // folded into one entry, and the data port read comes after it.
    EXPECT_EQ(entries()[6].repeat, EC_READ_MAX_POLLS);
}

TEST_F(Handshake, BothBitsSetMakesWritesWaitAndReadsReturnAtOnce) {
    // Each write sees 0x03 for 500 status reads, then 0x01: IBF clear, OBF still set.
    static constexpr uint64_t busy_reads = 500;
    // Each write uses up 501 status reads, so the next one starts a new cycle: at reads 0, 501 and
    // 1002. The final ec_read_data comes at read 1503, again the start of a cycle, and sees 0x03;
    // OBF alone decides a read, so it does not wait for IBF.
    device_.status = [](uint64_t reads) {
        return uint8_t(reads % (busy_reads + 1) < busy_reads ? 0x03 : 0x01);
    };
    ec_write_command(0x12);
    ec_write_data(0x34);
    kbc_write_command(KBC_DISABLE_KEYBOARD);
    EXPECT_EQ(ec_read_data(), DATA_BYTE);
    EXPECT_EQ(trace(), "R 0066 03 x500\nR 0066 01\nW 0066 12\n"
                       "R 0066 03 x500\nR 0066 01\nW 0062 34\n"
                       "R 0064 03 x500\nR 0064 01\nW 0064 AD\n"
                       "R 0066 03\nR 0062 5A\n");
    EXPECT_FALSE(ec_not_responding());
    EXPECT_FALSE(kbc_command_lost());
}

TEST_F(Handshake, WriteWaitsOnTheCommandPortAndWritesOnceWhenIbfClears) {
    device_.status = [](uint64_t reads) { return uint8_t(reads < 1000 ? 0x02 : 0x00); };
    ec_write_data(0x77);
    // The byte goes to the data port, yet the wait for it is at the command port.
    EXPECT_EQ(trace(), "R 0066 02 x1000\nR 0066 00\nW 0062 77\n");
    // 1001 status reads and the write, plus the clock read at status reads 256, 512 and 768.
    EXPECT_EQ(now_us(), 1002u + 3 * 3);
}

TEST_F(Handshake, ReadyDeviceCostsNoClockRead) {
    for (int i = 0; i < 1000; ++i) {
        // The cast wraps after 255, which does no harm: the test looks at the time spent, not at
        // the bytes.
        ec_write_data(static_cast<uint8_t>(i));
    }
    EXPECT_EQ(now_us(), 2000u); // a status read and a write each, nothing else
}

TEST_F(Handshake, WriteToAnEcThatNeverTakesItGivesUpAfterTenSecondsAndMarksItSilent) {
    device_.status = std::bind(always, 0x02, std::placeholders::_1);
    ec_write_command(0x01);
    EXPECT_TRUE(ec_not_responding());
    EXPECT_GE(now_us(), 10000000u);
    // The clock is read only once in 256 status reads, so the wait notices its end a little late.
    // The upper bound leaves 2 ms for that.
    EXPECT_LT(now_us(), 10002000u);
    ASSERT_EQ(entries().size(), 1u); // status reads only: the byte was not written
    EXPECT_EQ(entries()[0].write, false);

    uint64_t before = accesses();
    ec_write_command(0x02);
    ec_write_data(0x03);
    EXPECT_EQ(ec_read_data(), 0xFF);
    EXPECT_EQ(accesses(), before); // no port touched once silent
}

TEST_F(Handshake, SixteenReadWaitsInARowThatRunOutMarkTheEcSilent) {
    for (int i = 0; i < 15; ++i) {
        ec_read_data();
    }
    EXPECT_FALSE(ec_not_responding());
    ec_read_data();
    EXPECT_TRUE(ec_not_responding());
    // A read whose wait runs out costs 65536 status reads and one data port read. The sixteenth
    // pays in full as well, since the EC is marked silent only by its wait running out: 16 * 65537
    // = 1048592 accesses.
    EXPECT_EQ(accesses(), 16u * (EC_READ_MAX_POLLS + 1));
}

TEST_F(Handshake, AByteThatArrivesRestartsTheCountOfSilentReads) {
    bool offer = false;
    // The flag is captured by reference, so the test switches the device between answering and not
    // answering without replacing the script.
    device_.status = [&offer](uint64_t) { return uint8_t(offer ? 0x01 : 0x00); };
    for (int i = 0; i < 15; ++i) {
        ec_read_data();
    }
    offer = true;
    ec_read_data();
    offer = false;
    // Thirty waits have run out by the end of this loop, but never more than 15 in a row.
    for (int i = 0; i < 15; ++i) {
        ec_read_data();
    }
    EXPECT_FALSE(ec_not_responding());
}

TEST_F(Handshake, KeyboardControllerWaitIsBoundedAtOneSecond) {
    device_.status = [](uint64_t reads) { return uint8_t(reads < 300 ? 0x02 : 0x1C); };
    kbc_write_command(KBC_ENABLE_KEYBOARD);
    EXPECT_FALSE(kbc_command_lost());
    EXPECT_EQ(trace(), "R 0064 02 x300\nR 0064 1C\nW 0064 AE\n");

    // The second command meets a controller that never clears IBF. The clock has already moved, so
    // the wait is measured from start.
    device_.status = std::bind(always, 0x02, std::placeholders::_1);
    uint64_t start = now_us();
    kbc_write_command(KBC_DISABLE_KEYBOARD);
    EXPECT_TRUE(kbc_command_lost());
    EXPECT_GE(now_us() - start, 1000000u);
    EXPECT_LT(now_us() - start, 1002000u);
    // The last access is a status read, so the command byte was dropped and not written late.
    EXPECT_FALSE(entries().back().write);
    EXPECT_FALSE(ec_not_responding()); // the EC is not to blame
}

// A device for runs of bytes: data read i gives (i XOR 0xA5) and its wait runs out when i is
// listed; the writes from stuck_from on are never taken.
class RunDevice : public sim::PortDevice {
  public:
    explicit RunDevice(std::set<uint32_t> unanswered, uint32_t stuck_from)
        : unanswered_(std::move(unanswered)), stuck_from_(stuck_from) {}
    uint8_t read(uint16_t port) override {
        if (port == DATA_PORT) {
            // Neighbouring bytes differ, so a run that stores one at the wrong offset is caught.
            // The count moves on even when the wait before the read ran out, because the data port
            // is read then too.
            return static_cast<uint8_t>(0xA5 ^ data_reads_++);
        }
        // With stuck_from 5, writes 0 to 4 are taken and IBF stays set from then on, so the wait
        // for the sixth byte runs out.
        const uint8_t ibf = writes_ >= stuck_from_ ? STATUS_IBF : 0;
        const uint8_t obf = unanswered_.count(data_reads_) == 0 ? STATUS_OBF : 0;
        return static_cast<uint8_t>(ibf | obf);
    }
    void write(uint16_t port, uint8_t) override { writes_ += port == DATA_PORT ? 1 : 0; }

  private:
    std::set<uint32_t> unanswered_;
    uint32_t stuck_from_;
    uint32_t data_reads_ = 0;
    uint32_t writes_ = 0;
};

const uint32_t NEVER_STUCK = UINT32_MAX;

// What one way of moving the bytes left behind.
struct Moved {
    std::string trace;
    std::vector<uint8_t> bytes; // read, or written as the buffer held them
    bool silent;
    // Lets the write test compare trace, bytes and silence in one EXPECT_EQ.
    bool operator==(const Moved &other) const {
        return trace == other.trace && bytes == other.bytes && silent == other.silent;
    }
};

struct RunCase {
    const char *name;
    uint16_t singles_before;    // single reads before the runs
    std::vector<uint16_t> runs; // bytes of each run, one after the other
    // Data reads whose wait runs out, counted from 0 over the whole case, the single reads
    // included.
    std::set<uint32_t> unanswered;
    uint32_t stuck_from;
    // Whether the EC must be marked silent at the end, by either way of moving the bytes.
    bool silent;
};

// GoogleTest finds this by its name and prints the case's name with it, where it would otherwise
// dump the struct's bytes.
void PrintTo(const RunCase &c, std::ostream *out) {
    *out << c.name;
}

// The runs, moved either one byte at a time through the single-byte operations or with the
// run operations; the same device behind both.
Moved move_bytes(const RunCase &c, bool write, bool as_runs) {
    RunDevice device(c.unanswered, c.stuck_from);
    sim::MachineConfig config = Rig::config();
    sim::Machine machine(config);
    sim::Session session(machine, false);
    reset_program_state();
    machine.bus().attach(DATA_PORT, &device);
    machine.bus().attach(COMMAND_PORT, &device);
    controller_state.port_pair = PortPair{DATA_PORT, COMMAND_PORT};
    for (uint16_t i = 0; i < c.singles_before; ++i) {
        ec_read_data();
    }
    Moved moved;
    for (uint16_t count : c.runs) {
        const Buffer buffer = mem_alloc(count);
        for (uint16_t i = 0; i < count; ++i) {
            // For a write this is the data. For a read it is a pattern that must be gone
            // afterwards: single reads store 0xFF once the EC is silent, so a run has to fill the
            // rest of its buffer the same way.
            buffer_write_byte(buffer, i, static_cast<uint8_t>(0x3C + i));
        }
        if (as_runs && write) {
            ec_write_data_run(buffer, count);
        } else if (as_runs) {
            ec_read_data_run(buffer, count);
        }
        // After a run the bytes have already moved and this loop only collects them; otherwise it
        // moves each byte first.
        for (uint16_t i = 0; i < count; ++i) {
            if (!as_runs && write) {
                ec_write_data(buffer_read_byte(buffer, i));
            } else if (!as_runs) {
                buffer_write_byte(buffer, i, ec_read_data());
            }
            moved.bytes.push_back(buffer_read_byte(buffer, i));
        }
        mem_free(buffer);
    }
    moved.trace = machine.bus().trace_text();
    moved.silent = ec_not_responding();
    return moved;
}

class HandshakeRun : public ::testing::TestWithParam<RunCase> {};

std::set<uint32_t> span(uint32_t first, uint32_t count) {
    std::set<uint32_t> reads;
    for (uint32_t i = 0; i < count; ++i) {
        reads.insert(first + i);
    }
    return reads;
}

TEST_P(HandshakeRun, ReadsAsEachByteAloneWouldAtThePortsAndInTheBuffer) {
    const RunCase &c = GetParam();
    const Moved alone = move_bytes(c, false, false);
    const Moved run = move_bytes(c, false, true);
    EXPECT_EQ(run.trace, alone.trace);
    EXPECT_EQ(run.bytes, alone.bytes);
    EXPECT_EQ(run.silent, c.silent);
    // Both ways are held to the expected outcome, since they could agree and still both be wrong.
    EXPECT_EQ(alone.silent, c.silent);
}

// TheCountCarriesIntoARun uses up data reads 0 to 9 as singles, so the run's sixth byte is the
// sixteenth silent one and its last two reach no port. TheCountCarriesFromRunToRun has eight
// silent reads in each run, and the sixteenth is the very last byte.
INSTANTIATE_TEST_SUITE_P(
    Reads, HandshakeRun,
    ::testing::Values(
        RunCase{"AllAnsweredWithATailShorterThanAStride", 0, {7}, {}, NEVER_STUCK, false},
        // 15 in a row, one answered, 15 more: never 16 in a row
        RunCase{"AnAnsweredByteRestartsTheCount",
                0,
                {34},
                [] {
                    // Data reads 1 to 15 and 17 to 31 go unanswered; 0, 16, 32 and 33 are
                    // answered.
                    std::set<uint32_t> reads = span(1, 15);
                    std::set<uint32_t> more = span(17, 15);
                    reads.insert(more.begin(), more.end());
                    return reads;
                }(),
                NEVER_STUCK,
                false},
        // silent at offset 20: its byte is read, the rest of the run stays untouched ports
        RunCase{"SixteenInARowStopTheRun", 0, {24}, span(5, 16), NEVER_STUCK, true},
        RunCase{"TheCountCarriesIntoARun", 10, {8}, span(0, 16), NEVER_STUCK, true},
        RunCase{"TheCountCarriesFromRunToRun", 0, {12, 8}, span(4, 16), NEVER_STUCK, true},
        RunCase{"AnAnsweredLastByteEndsTheCount",
                0,
                {12, 8},
                [] {
                    // Reads 0 to 10 go unanswered, read 11 ends the first run with an answer, and
                    // 12 to 19 go unanswered. Were the count not cleared by that last byte, it
                    // would reach 16 at read 16, inside the second run.
                    std::set<uint32_t> reads = span(0, 11);
                    std::set<uint32_t> more = span(12, 8);
                    reads.insert(more.begin(), more.end());
                    return reads;
                }(),
                NEVER_STUCK,
                false}),
    [](const ::testing::TestParamInfo<RunCase> &info) { return std::string(info.param.name); });

class HandshakeWriteRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(HandshakeWriteRun, WritesAsEachByteAloneWouldAtThePorts) {
    const RunCase &c = GetParam();
    const Moved alone = move_bytes(c, true, false);
    const Moved run = move_bytes(c, true, true);
    EXPECT_EQ(run, alone);
    EXPECT_EQ(run.silent, c.silent);
}

// In the second case five bytes are taken, the sixth is given up, and neither the last two bytes
// of the first run nor any of the second may reach a port.
INSTANTIATE_TEST_SUITE_P(
    Writes, HandshakeWriteRun,
    ::testing::Values(
        RunCase{"AllTakenWithATailShorterThanAStride", 0, {9}, {}, NEVER_STUCK, false},
        // the wait for the sixth byte runs out: nothing more reaches a port
        RunCase{"AWaitThatRunsOutStopsEveryRunAfterIt", 0, {8, 4}, {}, 5, true}),
    [](const ::testing::TestParamInfo<RunCase> &info) { return std::string(info.param.name); });

} // namespace
