// Keys typed while the keyboard interface is disabled: the keyboard sends them once 0xAE is
// taken, and the tool reads and drops every byte for 100 ms with IRQ 1 and IRQ 12 still masked;
// then the masks go back, the window closes and the BIOS's or firmware's keys are thrown away.
// An 8042 that never stops offering bytes is read a bounded number of times.
#include "platform/sim/sim_run.h"
#include "tests/support/expectations.h"
#include "tests/support/sim_runner.h"

#include <gtest/gtest.h>

#include <string>

using namespace testsupport;

namespace {

const uint16_t KBC_DATA_PORT = 0x60;
const std::vector<uint16_t> KBC_DATA_STATUS_AND_PIC_PORTS = {KBC_DATA_PORT, KBC_PORT,
                                                             PIC_MASTER_PORT, PIC_SLAVE_PORT};

// The drain as the trace file shows it when the keyboard sends these bytes: a byte comes 900 us
// after the last was read, so the first round finds none yet and each round after it finds one,
// until the 100 rounds are done. With counts false, as trace_lines gives it.
std::string drain_of(const std::vector<uint8_t> &bytes, bool counts = true) {
    std::string text = "R 0064 1C\n";
    for (size_t i = 0; i < bytes.size(); ++i) {
        char lines[32];
        std::snprintf(lines, sizeof lines, "R 0064 1D\nR 0060 %02X\nR 0064 1C", bytes[i]);
        text += lines;
        const bool last = i + 1 == bytes.size();
        text += last && counts ? " x" + std::to_string(KBC_DRAIN_STATUS_READS - bytes.size()) : "";
        text += "\n";
    }
    return text;
}

struct DrainCase {
    const char *name;
    const char *keys;
    std::vector<uint8_t> bytes; // what the keyboard sends for them
};

void PrintTo(const DrainCase &c, std::ostream *out) {
    *out << c.name;
}

const DrainCase DRAIN_CASES[] = {
    {"letters_and_enter", "ab\\r", {0x1E, 0x9E, 0x30, 0xB0, 0x1C, 0x9C}},
    {"ctrl_c_ctrl_break_ctrl_alt_del",
     "^C^B^D",
     {0x1D, 0x2E, 0xAE, 0x9D, 0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D, 0x1D, 0x38, 0x53, 0xD3, 0xB8,
      0x9D}},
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
    EXPECT_EQ(trace_from_enable(typed_trace), drain_of(c.bytes) + PIC_RESTORING);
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
    case sim::KeyboardCall::KeyWait:
        return "-- key_wait\n";
    case sim::KeyboardCall::PowerOffWait:
        return "-- power_off_wait\n";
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
         drain_of({0x2D, 0xAD}, false) + PIC_RESTORING + CLOSE + DISCARD},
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

// From 0xAE on, the status always shows a byte (0x1D) and 0x60 reads 0x00: an 8042 gone wrong.
class AlwaysOffering : public sim::PortDevice {
  public:
    explicit AlwaysOffering(sim::KbcModel &kbc) : kbc_(kbc) {}
    uint8_t read(uint16_t port) override {
        const uint8_t value = kbc_.read(port);
        return enabled_ ? (port == KBC_PORT ? 0x1D : 0x00) : value;
    }
    void write(uint16_t port, uint8_t value) override {
        kbc_.write(port, value);
        enabled_ = enabled_ || (port == KBC_PORT && value == KBC_ENABLE);
    }

  private:
    sim::KbcModel &kbc_;
    bool enabled_ = false;
};

// 32 bytes a round at most, 100 rounds: the drain ends, 100 ms later, and so does the run.
TEST(KeysDuringFlash, AnEightyFortyTwoThatNeverStopsOfferingIsReadABoundedNumberOfTimes) {
    sim::Machine machine(config_with({}));
    AlwaysOffering broken(machine.kbc());
    machine.bus().attach(KBC_DATA_PORT, &broken);
    machine.bus().attach(KBC_PORT, &broken);
    const std::string folder = fresh_test_folder(MORVI_TEST_TMP);
    write_file(folder + "/IMAGE.BIN", pattern_image(BLOCK));

    sim::SimRun run =
        sim::run_morvi(machine, {"MORVI.EXE", path_from_here(folder + "/IMAGE.BIN")}, true);

    EXPECT_EQ(run.exit_status, 0);
    const std::vector<TraceLine> trace = trace_of(machine);
    std::string expected;
    for (int read = 0; read < 100 * 32; ++read) {
        expected += "R 0064 1D\nR 0060 00\n";
    }
    EXPECT_EQ(trace_from_enable(trace_text(trace, KBC_DATA_STATUS_AND_PIC_PORTS)),
              expected + PIC_RESTORING);
}

} // namespace
