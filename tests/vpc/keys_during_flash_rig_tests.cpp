// Keys typed while the keyboard interface is disabled, on the rig's 8042 and AT BIOS: the 8042
// offers them after 0xAE, and the BIOS's INT 09h acts on whatever reaches it (the buffer, Ctrl-C
// as a key, the break flag and INT 1Bh, a reset that ends the rig with status 71). IRQ.EXE does
// not drain them and shows what a tool suffers then; MORVI.EXE drains them and nothing happens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "sim/scan_codes.h"
#include "tests/support/test_folder.h"
#include "tests/vpc/rig_harness.h"
#include "vpc/bios_data_area.h"

namespace {

using vpctest::run_program;

struct BiosKeyboardState {
    std::vector<uint16_t> keys; // head to tail
    bool break_seen;
};

BiosKeyboardState bios_keyboard(vpc::Rig &rig) {
    vpc::Guest &guest = rig.guest();
    BiosKeyboardState state{
        {}, (guest.read_byte(vpc::bda(vpc::BDA_BREAK_FLAG)) & vpc::BDA_BREAK_SEEN) != 0};
    const uint16_t start = guest.read_word(vpc::bda(vpc::BDA_KEYBOARD_START));
    const uint16_t end = guest.read_word(vpc::bda(vpc::BDA_KEYBOARD_END));
    const uint16_t tail = guest.read_word(vpc::bda(vpc::BDA_KEYBOARD_TAIL));
    for (uint16_t at = guest.read_word(vpc::bda(vpc::BDA_KEYBOARD_HEAD)); at != tail;) {
        state.keys.push_back(guest.read_word(vpc::bda(at)));
        at = uint16_t(at + 2) == end ? start : uint16_t(at + 2);
        if (state.keys.size() > 16) {
            ADD_FAILURE() << "the buffer's pointers run away";
            break;
        }
    }
    return state;
}

sim::MachineConfig typing(const std::string &keys) {
    sim::MachineConfig config;
    EXPECT_TRUE(sim::parse_flash_keys(keys, config.keys_during_flash)) << keys;
    return config;
}

vpc::RigSettings at_bios() {
    vpc::RigSettings settings;
    settings.at_keyboard_bios = true;
    return settings;
}

struct UndrainedCase {
    const char *name;
    const char *keys;
    int status;
    std::vector<uint16_t> buffer; // scan code << 8 | ASCII, head to tail
    bool break_seen;
    const char *message; // the rig's, for a reset
};

void PrintTo(const UndrainedCase &c, std::ostream *out) {
    *out << c.name;
}

const UndrainedCase UNDRAINED_CASES[] = {
    {"letters_and_enter", "dIr\\r", 0, {0x2064, 0x1749, 0x1372, 0x1C0D}, false, ""},
    {"ctrl_c_is_a_key", "^C", 0, {0x2E03}, false, ""},
    {"ctrl_break_sets_the_flag", "ab^B", 0, {0x0000}, true, ""},
    {"ctrl_alt_del_resets",
     "^D",
     vpc::EXIT_RIG_RESET,
     {},
     false,
     "Ctrl-Alt-Del reached the BIOS's keyboard handler at F000:E987: the machine was reset at "
     "the prompt after the program"},
};

class UndrainedKeys : public ::testing::TestWithParam<UndrainedCase> {};

// IRQ.EXE masks IRQ 1 around its 0xAD and 0xAE as the tool does, but leaves the keyboard's bytes
// where they are: it ends before the first has come, so the BIOS takes them at the prompt.
TEST_P(UndrainedKeys, ReachTheBiosOnceIrq1IsUnmasked) {
    const UndrainedCase &c = GetParam();
    const auto run = run_program("IRQ.EXE", {"m"}, typing(c.keys), true, at_bios());
    EXPECT_EQ(run.status, c.status) << run.rig->fault_message();
    EXPECT_EQ(run.rig->fault_message(), c.message);
    const BiosKeyboardState state = bios_keyboard(*run.rig);
    EXPECT_EQ(state.keys, c.buffer);
    EXPECT_EQ(state.break_seen, c.break_seen);
}

INSTANTIATE_TEST_SUITE_P(Keys, UndrainedKeys, ::testing::ValuesIn(UNDRAINED_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// The trace without the status reads at 64h.
std::string without_status_reads(const std::string &trace) {
    std::string kept;
    for (size_t at = 0; at < trace.size();) {
        const size_t end = trace.find('\n', at) + 1;
        if (trace.compare(at, 7, "R 0064 ") != 0) {
            kept += trace.substr(at, end - at);
        }
        at = end;
    }
    return kept;
}

// IRQ 1 comes once per byte the 8042 offers, each byte read by the handler between its own 0xAD
// and 0xAE, and not before IRQ 1 is unmasked; the first delivery is the one the program's 0xAD
// raised, before any byte came.
TEST(UndrainedKeys, EachByteIsOneInterruptOnceTheMaskIsBack) {
    const auto run = run_program("IRQ.EXE", {"w"}, typing("a"), true, at_bios());
    EXPECT_EQ(run.status, 0) << run.rig->fault_message();
    EXPECT_EQ(without_status_reads(run.rig->machine().bus().trace_text()),
              "R 0021 B8\nW 0021 BA\nW 0064 AD\nW 0064 AE\nW 0021 B8\n"
              "W 0064 AD\nR 0060 00\nW 0064 AE\nW 0064 AD\nR 0060 1E\nW 0064 AE\n"
              "W 0064 AD\nR 0060 9E\nW 0064 AE\n");
    EXPECT_EQ(bios_keyboard(*run.rig).keys, std::vector<uint16_t>{0x1E61});
    EXPECT_EQ(run.rig->machine().kbc().keys_held(), 0u);
}

#ifdef MORVI_EXE_FILE
const char FLASH_OK[] = "EC rom flash ok. Please remove all power source to reset EC.";

struct DrainedCase {
    const char *name;
    const char *keys;
    bool break_seen_before = false; // a Ctrl-Break from before the run
};

void PrintTo(const DrainedCase &c, std::ostream *out) {
    *out << c.name;
}

const DrainedCase DRAINED_CASES[] = {
    {"letters_and_enter", "del *.*\\r"},
    {"ctrl_c", "^C"},
    {"ctrl_break", "^B"},
    {"ctrl_alt_del", "^D"},
    {"break_flag_from_before", "", true},
};

// In a folder of its own with a two-block image, as the current directory.
class MorviExeKeys : public ::testing::TestWithParam<DrainedCase> {
  protected:
    void SetUp() override {
        directory_ = testsupport::fresh_test_folder(VPC_TEST_TMP);
        std::ofstream image(directory_ / "IMAGE.BIN", std::ios::binary);
        for (int i = 0; i < 2 * 65536; ++i) {
            image.put(char(i * 7 + (i >> 9)));
        }
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(directory_);
    }
    void TearDown() override { std::filesystem::current_path(previous_); }
    std::filesystem::path directory_;
    std::filesystem::path previous_;
};

// The AT BIOS's handler runs once the masks are back (the interrupt the tool's 0xAD raised), but
// the drain has taken every key by then: nothing in the buffer, no break, no reset. A break flag
// the BIOS set before the run is cleared with the buffer at the end.
TEST_P(MorviExeKeys, AreDroppedSoTheRunEndsWithItsLineAndTheBiosHoldsNothing) {
    std::ifstream in(MORVI_EXE_FILE, std::ios::binary);
    const std::vector<uint8_t> exe(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(exe.empty()) << MORVI_EXE_FILE;
    sim::MachineConfig config = typing(GetParam().keys);
    config.flash_size = 4 * 65536;
    vpc::Rig rig(config, at_bios());
    if (GetParam().break_seen_before) {
        rig.guest().write_byte(vpc::bda(vpc::BDA_BREAK_FLAG), vpc::BDA_BREAK_SEEN);
    }

    EXPECT_EQ(rig.run(exe, {"IMAGE.BIN"}), 0) << rig.fault_message();

    const sim::TextScreen &screen = rig.machine().screen();
    EXPECT_EQ(screen.render_row(screen.cursor_row() - 1), FLASH_OK);
    const BiosKeyboardState state = bios_keyboard(rig);
    EXPECT_EQ(state.keys, std::vector<uint16_t>{});
    EXPECT_FALSE(state.break_seen);
    EXPECT_EQ(rig.machine().kbc().keys_held(), 0u);
    EXPECT_FALSE(rig.machine().kbc().output_full());
}

INSTANTIATE_TEST_SUITE_P(Keys, MorviExeKeys, ::testing::ValuesIn(DRAINED_CASES),
                         [](const auto &info) { return std::string(info.param.name); });
#endif

} // namespace
