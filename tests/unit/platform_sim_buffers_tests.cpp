// Buffers on the simulated PC: handles, the no-memory fault, the record of allocations and
// frees, and bounds checks that stop a run.
#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"
#include "platform/sim/session.h"

namespace {

// 32768 bytes still fits in uint16_t, so a HALF buffer is filled and compared by one count and its
// last byte is at index HALF - 1.
constexpr uint16_t HALF = 32768;

sim::MachineConfig config(std::vector<sim::Fault> faults = {}) {
    sim::MachineConfig config;
    config.flash_size = 65536;
    config.faults = std::move(faults);
    return config;
}

// Four allocations and one free that counts make five events: indexes 0 to 3 are the allocations,
// index 4 is the free of handle 2 with its size.
TEST(PlatformSimBuffers, HandlesCountFromOneAndFreesAreRecordedInOrder) {
    sim::Machine machine(config());
    sim::Session session(machine, false);
    std::vector<Buffer> buffers;
    for (int i = 0; i < 4; ++i) {
        buffers.push_back(mem_alloc(HALF));
    }
    EXPECT_EQ(buffers, (std::vector<Buffer>{1, 2, 3, 4}));
    mem_free(2);
    // Freeing NO_BUFFER is accepted and leaves no event, otherwise there would be six.
    mem_free(NO_BUFFER);
    EXPECT_EQ(session.buffers().held(), (std::vector<Buffer>{1, 3, 4}));
    const auto &events = session.buffers().events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_TRUE(events[3].allocated);
    EXPECT_FALSE(events[4].allocated);
    EXPECT_EQ(events[4].buffer, 2);
    EXPECT_EQ(events[4].size, HALF);
}

TEST(PlatformSimBuffers, EqualComparesTheGivenCountFromTheStart) {
    sim::Machine machine(config());
    sim::Session session(machine, false);
    Buffer first = mem_alloc(HALF);
    Buffer second = mem_alloc(HALF);
    buffer_fill(first, 0x5A, HALF);
    buffer_fill(second, 0x5A, HALF);
    EXPECT_TRUE(buffers_equal(first, second, HALF));
    // The only difference is at index 32767: a count of HALF reaches it, a count of HALF - 1 stops
    // at index 32766.
    buffer_write_byte(second, HALF - 1, 0x5B);
    EXPECT_FALSE(buffers_equal(first, second, HALF));
    EXPECT_TRUE(buffers_equal(first, second, HALF - 1)); // the difference lies past the count
    buffer_write_byte(second, 0, 0x00);
    EXPECT_FALSE(buffers_equal(first, second, 1));
    // A count of 0 compares no bytes, so the buffers are equal although byte 0 differs.
    EXPECT_TRUE(buffers_equal(first, second, 0));
}

TEST(PlatformSimBuffers, HoldsOnlyLooksAtTheGivenCountFromTheStart) {
    sim::Machine machine(config());
    sim::Session session(machine, false);
    Buffer buffer = mem_alloc(HALF);
    buffer_fill(buffer, 0xFF, HALF);
    EXPECT_TRUE(buffer_holds_only(buffer, 0xFF, HALF));
    EXPECT_FALSE(buffer_holds_only(buffer, 0x00, HALF));
    buffer_write_byte(buffer, HALF - 1, 0xFE);
    EXPECT_FALSE(buffer_holds_only(buffer, 0xFF, HALF));
    EXPECT_TRUE(buffer_holds_only(buffer, 0xFF, HALF - 1)); // the other byte lies past the count
    buffer_write_byte(buffer, 0, 0xFE);
    EXPECT_FALSE(buffer_holds_only(buffer, 0xFF, 1));
    // With a count of 0 no byte can contradict the value, so the answer is true even though byte 0
    // is now 0xFE.
    EXPECT_TRUE(buffer_holds_only(buffer, 0xFF, 0));
}

class PlatformSimNoMemory : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PlatformSimNoMemory, RefusesOnlyTheNthAllocation) {
    // The fourth field of the fault is the number of the allocation to refuse, counted from 1.
    sim::Machine machine(config({{sim::FaultKind::NoMemory, 0, 0, GetParam()}}));
    sim::Session session(machine, false);
    // Five calls are one more than the highest parameter, so an allocation after the refused one
    // is tried in each case: with 4, call 5 must succeed again.
    for (uint32_t call = 1; call <= 5; ++call) {
        const Buffer buffer = mem_alloc(HALF);
        EXPECT_EQ(buffer == NO_BUFFER, call == GetParam()) << "call " << call;
    }
    EXPECT_EQ(session.buffers().held().size(), 4u);
    // A refused allocation is recorded too, with NO_BUFFER as its handle, so call n is always
    // event n - 1.
    EXPECT_EQ(session.buffers().events()[GetParam() - 1].buffer, NO_BUFFER);
}

INSTANTIATE_TEST_SUITE_P(Calls, PlatformSimNoMemory, ::testing::Values(1u, 2u, 3u, 4u));

TEST(PlatformSimBuffers, FillReadAndWriteReachTheirBytes) {
    sim::Machine machine(config());
    sim::Session session(machine, false);
    const Buffer buffer = mem_alloc(HALF);
    buffer_fill(buffer, 0xFF, HALF);
    buffer_write_byte(buffer, HALF - 1, 0x12);
    EXPECT_EQ(buffer_read_byte(buffer, 0), 0xFF);
    EXPECT_EQ(buffer_read_byte(buffer, HALF - 1), 0x12);
    // A fill of 2 changes indexes 0 and 1 only; index 2 keeps the 0xFF of the first fill.
    buffer_fill(buffer, 0x00, 2);
    EXPECT_EQ(buffer_read_byte(buffer, 1), 0x00);
    EXPECT_EQ(buffer_read_byte(buffer, 2), 0xFF);
}

// EXPECT_DEATH runs its statement in a child process, so the buffer is still held here after each
// of the first six checks.
TEST(PlatformSimBuffers, MisuseStopsTheRun) {
    sim::Machine machine(config());
    sim::Session session(machine, false);
    const Buffer buffer = mem_alloc(16);
    EXPECT_DEATH(buffer_read_byte(buffer, 16), "past the end");
    EXPECT_DEATH(buffer_write_byte(buffer, 16, 0), "past the end");
    EXPECT_DEATH(buffer_fill(buffer, 0, 17), "past the end");
    EXPECT_DEATH(buffer_read_byte(7, 0), "not held");
    EXPECT_DEATH(buffer_read_byte(NO_BUFFER, 0), "not held");
    EXPECT_DEATH(mem_free(9), "not held");
    // This free happens in the test's own process, so from here on the handle is stale for both
    // checks below.
    mem_free(buffer);
    EXPECT_DEATH(mem_free(buffer), "not held");
    EXPECT_DEATH(buffer_read_byte(buffer, 0), "not held");
}

// No Session is made here, so nothing has bound a machine when the operations run.
TEST(PlatformSimSession, OperationsNeedABoundMachine) {
    EXPECT_DEATH(mem_alloc(1), "no machine bound");
    EXPECT_DEATH(port_read_byte(0x66), "no machine bound");
}

TEST(PlatformSimSession, OneMachineAtATime) {
    sim::Machine machine(config());
    sim::Session session(machine, false);
    EXPECT_DEATH(sim::Session(machine, false), "already bound");
}

} // namespace
