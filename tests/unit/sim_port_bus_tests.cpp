// The port bus: routing, the open bus, simulated time per access and the folded trace.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sim/machine.h"

namespace {

// Answers every read with one value and keeps what is written.
class FixedDevice : public sim::PortDevice {
  public:
    explicit FixedDevice(uint8_t value) : value_(value) {}
    uint8_t read(uint16_t) override { return value_; }
    // Keeps the port with the value, so a test can tell where the bus sent a write and not just
    // that one arrived.
    void write(uint16_t port, uint8_t value) override { writes.push_back({port, value}); }
    std::vector<sim::PortWrite> writes;

  private:
    uint8_t value_;
};

// Nothing is attached at 0x62: its read gives FF and its write reaches no device, so the device
// keeps one write. All four accesses still count and take time.
TEST(SimPortBus, RoutesToTheAttachedDeviceAndReadsFFElsewhere) {
    sim::VirtualClock clock;
    sim::PortBus bus(clock);
    FixedDevice device(0x42);
    bus.attach(0x66, &device);
    EXPECT_EQ(bus.read(0x66), 0x42);
    EXPECT_EQ(bus.read(0x62), 0xFF);
    bus.write(0x62, 0x11);
    bus.write(0x66, 0x22);
    ASSERT_EQ(device.writes.size(), 1u);
    EXPECT_EQ(device.writes[0].port, 0x66);
    EXPECT_EQ(device.writes[0].value, 0x22);
    EXPECT_EQ(bus.access_count(), 4u);
    EXPECT_EQ(clock.now_us(), 4 * sim::PORT_ACCESS_US);
}

// Only neighbours fold. The last read equals the first three, but the writes in between ended that
// run, so it gets a line of its own; a single access is shown without a count.
TEST(SimPortBus, TraceFoldsIdenticalNeighboursAndFormatsThem) {
    sim::VirtualClock clock;
    sim::PortBus bus(clock);
    FixedDevice device(0x02);
    bus.attach(0x29A, &device);
    for (int i = 0; i < 3; ++i) {
        bus.read(0x29A);
    }
    bus.write(0x299, 0x5A);
    bus.write(0x299, 0x5A);
    bus.write(0x299, 0xA5);
    bus.read(0x29A);
    EXPECT_EQ(bus.trace_text(), "R 029A 02 x3\n"
                                "W 0299 5A x2\n"
                                "W 0299 A5\n"
                                "R 029A 02\n");
    ASSERT_EQ(bus.trace().size(), 4u);
    EXPECT_EQ(bus.trace()[0].repeat, 3u);
}

TEST(SimPortBus, TracesOnlyTheEcPairsThe8042AndTheInterruptMasks) {
    sim::VirtualClock clock;
    sim::PortBus bus(clock);
    const std::vector<uint16_t> traced = {0x62,  0x66, 0x68, 0x6C, 0x299,
                                          0x29A, 0x60, 0x64, 0x21, 0xA1};
    // Each port is both read and written, as either direction alone could leave a line.
    for (uint16_t port : {0x40, 0x43, 0x61, 0x65, 0x298, 0x80, 0x20, 0xA0}) {
        bus.read(port);
        bus.write(port, 0);
    }
    EXPECT_EQ(bus.trace_text(), "");
    std::string expected;
    // The ports differ from one read to the next, so no two reads fold and each port must produce
    // its own line.
    for (uint16_t port : traced) {
        bus.read(port);
        char line[16];
        std::snprintf(line, sizeof line, "R %04X FF\n", port);
        expected += line;
    }
    EXPECT_EQ(bus.trace_text(), expected);
}

// The reads of 0x64 fall at 0, 1 and 3, with the untraced read at 2. The clock then stands at 4,
// so the write after the 200,000 µs pause is at 200004, the three reads start at 200005 and the
// last write is at 200008.
TEST(SimPortBus, TimesAreThoseOfTheFirstAccessOfEachLine) {
    sim::VirtualClock clock;
    sim::PortBus bus(clock);
    FixedDevice device(0x1C);
    bus.attach(0x64, &device);
    bus.read(0x64);
    bus.read(0x64);
    bus.read(0x40); // untraced: it takes its microsecond but does not end the run
    bus.read(0x64);
    clock.advance_us(200000);
    bus.write(0x64, 0xAD);
    for (int i = 0; i < 3; ++i) {
        bus.read(0x66);
    }
    bus.write(0x21, 0xBA);
    EXPECT_EQ(bus.trace_text(true), "0 R 0064 1C x3\n"
                                    "200004 W 0064 AD\n"
                                    "200005 R 0066 FF x3\n"
                                    "200008 W 0021 BA\n");
    EXPECT_EQ(bus.trace_text(), "R 0064 1C x3\n"
                                "W 0064 AD\n"
                                "R 0066 FF x3\n"
                                "W 0021 BA\n")
        << "without times the format stays as it was";
    EXPECT_EQ(bus.trace()[1].time_us, 200004u);
}

// The start time needs more than 32 bits, and the million folded reads must leave the line's time
// at that of the first one.
TEST(SimPortBus, TimesBeyondFourBillionMicrosecondsStayWhole) {
    sim::VirtualClock clock;
    sim::PortBus bus(clock);
    clock.advance_us(123456789012345ULL);
    for (int i = 0; i < 1000000; ++i) {
        bus.read(0x62);
    }
    EXPECT_EQ(bus.trace_text(true), "123456789012345 R 0062 FF x1000000\n");
}

// A few accesses to traced ports with runs in them, the same for every streaming test.
void traffic(sim::PortBus &bus) {
    // Ten accesses make five lines. On a fresh clock they start at 0, 2, 3, 8 and 9, with counts
    // of 2 and 5 on the two runs of reads.
    bus.read(0x64);
    bus.read(0x64);
    bus.write(0x64, 0xAD);
    for (int i = 0; i < 5; ++i) {
        bus.read(0x66);
    }
    bus.write(0x66, 0xDC);
    bus.write(0xA1, 0x9F);
}

// Each bus has its own clock starting at 0, so the same traffic gets the same times and the two
// texts can be compared directly.
TEST(SimPortBus, AStreamedTraceEqualsTheKeptOne) {
    for (bool times : {false, true}) {
        sim::VirtualClock kept_clock;
        sim::PortBus kept(kept_clock);
        traffic(kept);
        sim::VirtualClock clock;
        sim::PortBus bus(clock);
        auto sink = std::make_unique<std::ostringstream>();
        // The plain pointer is taken before the move, because afterwards sink is empty. The text
        // is read after finish_trace too, so the bus must keep the stream alive until then.
        std::ostringstream *text = sink.get();
        bus.stream_trace(std::move(sink), times);
        EXPECT_TRUE(bus.streaming_trace());
        traffic(bus);
        ASSERT_TRUE(bus.finish_trace());
        EXPECT_EQ(text->str(), kept.trace_text(times)) << "times " << times;
        EXPECT_TRUE(bus.trace().empty());
    }
}

TEST(SimPortBus, AStreamKeepsOnlyTheEntryThatMayStillFold) {
    sim::VirtualClock clock;
    sim::PortBus bus(clock);
    auto sink = std::make_unique<std::ostringstream>();
    std::ostringstream *text = sink.get();
    bus.stream_trace(std::move(sink), false);
    bus.read(0x64);
    bus.read(0x64);
    // Nothing is written yet: another equal read could still raise the count of the open entry.
    EXPECT_EQ(text->str(), "");
    ASSERT_EQ(bus.trace().size(), 1u);
    EXPECT_EQ(bus.trace()[0].repeat, 2u);
    bus.write(0x64, 0xAD);
    EXPECT_EQ(text->str(), "R 0064 FF x2\n") << "a run is written once it has ended";
    // Every write differs from the one before, so it closes and writes out that entry and takes
    // its place. The kept trace stays at one entry however long the run is.
    for (int i = 0; i < 100000; ++i) {
        bus.write(0x62, static_cast<uint8_t>(i));
        ASSERT_EQ(bus.trace().size(), 1u);
    }
    EXPECT_EQ(bus.trace()[0].value, static_cast<uint8_t>(99999));
}

// Starting the stream writes out the entries that have ended and holds back the last one. The
// second write, at 2 µs, folds into it, and the line keeps the time 1 of the first.
TEST(SimPortBus, EntriesKeptBeforeTheStreamGoFirst) {
    sim::VirtualClock clock;
    sim::PortBus bus(clock);
    bus.read(0x64);
    bus.write(0x64, 0xAD);
    auto sink = std::make_unique<std::ostringstream>();
    std::ostringstream *text = sink.get();
    bus.stream_trace(std::move(sink), true);
    EXPECT_EQ(text->str(), "0 R 0064 FF\n");
    bus.write(0x64, 0xAD);
    ASSERT_TRUE(bus.finish_trace());
    EXPECT_EQ(text->str(), "0 R 0064 FF\n1 W 0064 AD x2\n") << "the open entry still folds";
}

// The stream is already bad when the bus gets it. Reads carry on as usual, and the lost text is
// reported only by the result of finish_trace.
TEST(SimPortBus, FinishTraceTellsOfAFailedWrite) {
    sim::VirtualClock clock;
    sim::PortBus bus(clock);
    auto sink = std::make_unique<std::ostringstream>();
    sink->setstate(std::ios::badbit);
    bus.stream_trace(std::move(sink), false);
    bus.read(0x64);
    EXPECT_FALSE(bus.finish_trace());
}

TEST(SimPortBus, AMillionIdenticalReadsStayOneEntry) {
    sim::VirtualClock clock;
    sim::PortBus bus(clock);
    for (int i = 0; i < 1000000; ++i) {
        bus.read(0x66);
    }
    EXPECT_EQ(bus.trace_text(), "R 0066 FF x1000000\n");
}

// Switching tracing off stops the recording only; the access is still counted.
TEST(SimPortBus, TracingCanBeSwitchedOff) {
    sim::VirtualClock clock;
    sim::PortBus bus(clock);
    bus.set_tracing(false);
    bus.read(0x66);
    EXPECT_TRUE(bus.trace().empty());
    EXPECT_EQ(bus.access_count(), 1u);
}

} // namespace
