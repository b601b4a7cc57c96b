// Keys typed ahead meet DOS's look at the keyboard before console output: ^C breaks through
// INT 23h, ^P and ^S are taken, ^S waits for the next key, any other key stays.
#include <gtest/gtest.h>

#include "tests/vpc/rig_harness.h"

namespace {

using vpctest::run_program;

// Runs KEYS.EXE with keys already in the BIOS keyboard buffer and checks how DOS treats them when
// the program writes to the console. A case gives the keys and the program's mode, then the
// expected status, first screen row, keys left and rig message. The row's last digit follows the
// ^C keys handled: 01230 for none, 01232 for two. Rows of just "0" belong to runs the rig stopped.
struct KeysCase {
    const char *name;
    std::string typeahead;
    const char *mode; // KEYS.EXE's letter
    int status;
    const char *row; // the first screen row
    int keys_left;
    const char *fault; // the start of the rig's message when it must stop, else ""
};

// Only the key at the head of the buffer is looked at, so in "x\x03" the x shields the ^C and both
// stay. The buffer has 16 slots but holds 15 keys, because a full one must differ from an empty
// one.
const KeysCase KEYS_CASES[] = {
    {"no_keys", "", "n", 0, "01230", 0, ""},
    {"other_key_stays", "x", "n", 0, "01230", 1, ""},
    {"key_before_ctrl_c_hides_it", "x\x03", "n", 0, "01230", 2, ""},
    {"ctrl_c_calls_the_handler", "\x03", "n", 0, "01231", 0, ""},
    {"ctrl_c_twice_restarts_the_call", "\x03\x03", "n", 0, "01232", 0, ""},
    {"ctrl_c_handler_returns_far_carry_clear", "\x03", "r", 0, "01231", 0, ""},
    {"ctrl_c_handler_asks_for_the_end", "\x03", "c", vpc::EXIT_RIG_FAULT, "0", 0,
     "the Ctrl-C handler returned with carry set: DOS would end the program"},
    {"ctrl_c_with_dos_handler", "\x03", "d", vpc::EXIT_RIG_FAULT, "0", 0,
     "a ^C typed ahead with DOS's own Ctrl-C handler in place: DOS would end the program"},
    {"ctrl_p_taken", "\x10", "n", 0, "01230", 0, ""},
    {"ctrl_s_takes_the_next_key", "\x13x", "n", 0, "01230", 0, ""},
    {"ctrl_s_then_ctrl_c", "\x13\x03", "n", 0, "01231", 0, ""},
    {"ctrl_s_alone_waits", "\x13", "n", vpc::EXIT_RIG_FAULT, "0", 0,
     "a ^S typed ahead makes DOS wait for the next key before it writes to the console"},
    {"ctrl_s_flushed_after_the_probe", "\x13", "f", 0, "01230", 0, ""},
    {"full_buffer_loses_the_sixteenth", "abcdefghijklmnop", "n", 0, "01230", 15, ""},
};

void PrintTo(const KeysCase &c, std::ostream *out) {
    *out << c.name;
}

// The BIOS keeps the buffer's head and tail offsets at these addresses; the ring is 32 bytes, two
// per key. Adding 32 covers a wrapped tail: head 0x3C and tail 0x1E give (30 - 60 + 32) % 32 / 2 =
// 1 key.
int keys_left(vpc::Guest &guest) {
    const int head = guest.read_word(0x41A);
    const int tail = guest.read_word(0x41C);
    return (tail - head + 32) % 32 / 2;
}

class TypedAhead : public ::testing::TestWithParam<KeysCase> {};

TEST_P(TypedAhead, KeysMeetDosConsoleChecks) {
    const KeysCase &c = GetParam();
    vpc::RigSettings settings;
    settings.typeahead = c.typeahead;
    const auto run = run_program("KEYS.EXE", {c.mode}, {}, false, settings);
    EXPECT_EQ(run.status, c.status) << run.rig->fault_message();
    const std::string screen = run.rig->machine().screen().render();
    EXPECT_EQ(screen.substr(0, screen.find('\n')), c.row);
    EXPECT_EQ(keys_left(run.rig->guest()), c.keys_left);
    EXPECT_EQ(run.rig->fault_message().rfind(c.fault, 0), 0u) << run.rig->fault_message();
    // An empty expected text matches the start of any message, so a run without a fault needs this
    // stricter check.
    if (c.fault[0] == 0) {
        EXPECT_EQ(run.rig->fault_message(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, TypedAhead, ::testing::ValuesIn(KEYS_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// The same ^S stops the run when output goes to the screen; here it is neither acted on nor
// removed, so one key is left.
TEST(TypedAhead, RedirectedOutputIsNotTheConsole) {
    vpc::RigSettings settings;
    settings.typeahead = "\x13";
    const auto run = run_program("KEYS.EXE", {"n"}, {}, true, settings);
    EXPECT_EQ(run.status, 0) << run.rig->fault_message();
    EXPECT_EQ(run.out, "01230");
    EXPECT_EQ(keys_left(run.rig->guest()), 1);
}

} // namespace
