// Keys typed while the keyboard interface is disabled: the keyboard sends them once 0xAE is
// taken, and the tool reads and drops every byte for 100 ms with IRQ 1 and IRQ 12 still masked;
// then the masks go back, the window closes and the BIOS's or firmware's keys are thrown away.
#include "platform/sim/sim_run.h"
#include "tests/support/expectations.h"
#include "tests/support/sim_runner.h"

#include <gtest/gtest.h>

#include <string>

using namespace testsupport;

namespace {

const std::vector<uint16_t> KBC_DATA_STATUS_AND_PIC_PORTS = {0x60, KBC_PORT, PIC_MASTER_PORT,
                                                             PIC_SLAVE_PORT};

// One byte the 8042 offers, read: its status, then the byte at 0x60.
std::string offered(const std::vector<uint8_t> &bytes) {
    std::string text;
    for (uint8_t byte : bytes) {
        char lines[32];
        std::snprintf(lines, sizeof lines, "R 0064 1D\nR 0060 %02X\n", byte);
        text += lines;
    }
    return text;
}

struct DrainCase {
    const char *name;
    const char *keys;
    std::string drain; // the trace from just after 0xAE to the masks put back
};

void PrintTo(const DrainCase &c, std::ostream *out) {
    *out << c.name;
}

std::string twenty_letters_bytes(size_t from, size_t to) {
    const std::vector<uint8_t> makes = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24,
                                        0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14};
    std::vector<uint8_t> bytes;
    for (uint8_t make : makes) {
        bytes.push_back(make);
        bytes.push_back(static_cast<uint8_t>(make | 0x80));
    }
    return offered(std::vector<uint8_t>(bytes.begin() + from, bytes.begin() + to));
}

// The first round takes what the keyboard holds, up to 32 bytes; every round after it finds
// nothing but still looks once, so each case takes its 100 rounds.
const DrainCase DRAIN_CASES[] = {
    {"letters_and_enter", "ab\\r",
     offered({0x1E, 0x9E, 0x30, 0xB0, 0x1C, 0x9C}) + "R 0064 1C x100\n"},
    {"ctrl_c_ctrl_break_ctrl_alt_del", "^C^B^D",
     offered({0x1D, 0x2E, 0xAE, 0x9D, 0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D, 0x1D, 0x38, 0x53, 0xD3,
              0xB8, 0x9D}) +
         "R 0064 1C x100\n"},
    // 40 bytes: the round's bound ends the first round without a last look at the status.
    {"more_than_a_round_takes", "abcdefghijklmnopqrst",
     twenty_letters_bytes(0, 32) + twenty_letters_bytes(32, 40) + "R 0064 1C x99\n"},
};

class KeysDuringFlash : public ::testing::TestWithParam<DrainCase> {};

std::string trace_from_enable(const std::string &trace) {
    const std::string enable = "W 0064 AE\n";
    const size_t at = trace.find(enable);
    return at == std::string::npos ? "" : trace.substr(at + enable.size());
}

// Nothing but the drain differs from the same flash with no key typed: the same requests, the
// same screen, the same flash.
TEST_P(KeysDuringFlash, AreReadAndDroppedAfter0xAEAndChangeNothingElse) {
    const DrainCase &c = GetParam();
    const std::vector<uint8_t> image = pattern_image(2 * BLOCK);
    const SimResult quiet = run_sim(flash_run(image, {}, "quiet"));
    const SimResult typed = run_sim(flash_run(image, {"--keys-during-flash", c.keys}, "typed"));

    EXPECT_EQ(typed.status, 0);
    const std::string typed_trace = trace_text(typed.trace);
    const std::string quiet_trace = trace_text(quiet.trace);
    EXPECT_EQ(trace_from_enable(typed_trace), c.drain + PIC_RESTORING);
    const size_t drain_at = typed_trace.size() - trace_from_enable(typed_trace).size();
    EXPECT_EQ(typed_trace.substr(0, drain_at), quiet_trace.substr(0, drain_at));
    EXPECT_EQ(trace_from_enable(quiet_trace), KBC_DRAIN_TRACE + PIC_RESTORING);
    EXPECT_EQ(typed.screen, quiet.screen);
    EXPECT_EQ(typed.flash, quiet.flash);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeysDuringFlash, ::testing::ValuesIn(DRAIN_CASES),
                         [](const ::testing::TestParamInfo<DrainCase> &info) {
                             return std::string(info.param.name);
                         });

const char *call_name(sim::KeyboardCall call) {
    switch (call) {
    case sim::KeyboardCall::BufferFlush:
        return "-- keyboard_buffer_flush\n";
    case sim::KeyboardCall::WindowOpen:
        return "-- keyboard_window_open\n";
    case sim::KeyboardCall::WindowClose:
        return "-- keyboard_window_close\n";
    case sim::KeyboardCall::KeysDiscard:
        return "-- keyboard_keys_discard\n";
    }
    return "-- ?\n";
}

// The 8042 and mask accesses (one line per folded run, as trace_lines gives them) with each
// keyboard operation in its place among them.
std::string with_calls(const sim::Machine &machine, const sim::SimRun &run) {
    std::string text;
    uint64_t before = 0;
    size_t next_call = 0;
    for (const TraceLine &line : trace_of(machine)) {
        for (; next_call < run.keyboard_calls.size() &&
               run.keyboard_calls[next_call].accesses_before <= before;
             ++next_call) {
            EXPECT_EQ(run.keyboard_calls[next_call].accesses_before, before)
                << "a call in the middle of a folded run";
            text += call_name(run.keyboard_calls[next_call].call);
        }
        before += line.repeat;
        text += trace_lines({line}, KBC_DATA_STATUS_AND_PIC_PORTS);
    }
    for (; next_call < run.keyboard_calls.size(); ++next_call) {
        text += call_name(run.keyboard_calls[next_call].call);
    }
    EXPECT_EQ(before, machine.bus().access_count()) << "every access of the run is traced";
    return text;
}

struct CallCase {
    const char *name;
    std::vector<std::string> faults;
    int status;
    std::string calls;
};

void PrintTo(const CallCase &c, std::ostream *out) {
    *out << c.name;
}

const std::string OPEN = "-- keyboard_window_open\n";
const std::string FLUSH = "-- keyboard_buffer_flush\n";
const std::string CLOSE = "-- keyboard_window_close\n";
const std::string DISCARD = "-- keyboard_keys_discard\n";
const std::string STUCK = "R 0064 1E\n";

// The window opens before the masks and the wait before 0xAD, and closes once the masks are back;
// the keys are thrown away only where 0xAE was taken.
const CallCase CALL_CASES[] = {
    {"flashed",
     {},
     0,
     KBC_PROBE + OPEN + PIC_MASKING + KBC_DISABLING + FLUSH + "R 0064 1C\nW 0064 AE\n" +
         offered({0x2D, 0xAD}) + KBC_DRAINING + PIC_RESTORING + CLOSE + DISCARD},
    {"kbc_never_takes_0xad",
     {"kbc-stuck:1"},
     2,
     STUCK + OPEN + PIC_MASKING + STUCK + PIC_RESTORING + CLOSE},
    {"kbc_never_takes_0xae",
     {"kbc-stuck:2"},
     3,
     KBC_PROBE + OPEN + PIC_MASKING + KBC_DISABLING + FLUSH + STUCK + PIC_RESTORING + CLOSE},
};

class KeyboardCalls : public ::testing::TestWithParam<CallCase> {};

TEST_P(KeyboardCalls, FallAroundTheKeyboardsDisabledTimeInTheirOrder) {
    const CallCase &c = GetParam();
    sim::MachineConfig config = config_with(c.faults);
    config.keys_during_flash = {0x2D, 0xAD}; // x
    sim::Machine machine(config);
    const std::string folder = fresh_test_folder(MORVI_TEST_TMP);
    write_file(folder + "/IMAGE.BIN", pattern_image(BLOCK));

    sim::SimRun run =
        sim::run_morvi(machine, {"MORVI.EXE", path_from_here(folder + "/IMAGE.BIN")}, true);

    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(with_calls(machine, run), c.calls);
}

INSTANTIATE_TEST_SUITE_P(Paths, KeyboardCalls, ::testing::ValuesIn(CALL_CASES),
                         [](const ::testing::TestParamInfo<CallCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
