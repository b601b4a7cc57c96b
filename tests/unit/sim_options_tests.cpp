// The command line of morvi-sim and vpc: each option, bad values, where the tool's own command
// line begins, and what vpc can hand to DOS.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sim/options.h"
#include "tests/support/test_folder.h"

namespace {

// Feeds command lines to sim::parse_options as a main function would and checks what comes back:
// the result, the options and the text for both output streams. These tests go through parse(),
// which builds argv and gathers the four in a Parsed. Tables of rows cover values that are
// accepted, lines that must be refused with status 64, and the point where the tool's own
// arguments begin. Single tests cover the defaults, the help and the files given to --flash-in,
// which they make first where they need one. Only check_dos_arguments is called directly, with a
// tool line that is already split.
struct Parsed {
    sim::ParseResult result;
    sim::SimOptions options;
    std::string out;
    std::string err;
};

// Takes the arguments by value because it puts the program's name in front of them. A caller that
// names no program gets morvi-sim, so a test of an option that only vpc has must pass
// Program::Vpc.
Parsed parse(std::vector<std::string> arguments, sim::Program program = sim::Program::MorviSim) {
    // parse_options gets argv in the form main has it, with the program's name at index 0. Without
    // this entry the first argument of a test would stand in that place.
    arguments.insert(arguments.begin(), program == sim::Program::Vpc ? "vpc" : "morvi-sim");
    std::vector<const char *> argv;
    for (const std::string &argument : arguments) {
        // These pointers lead into the strings of arguments, so the vector must not be changed
        // between here and the end of the parse_options call. That is why the program's name goes
        // in before this loop.
        argv.push_back(argument.c_str());
    }
    // The braces give the fields without a default of their own a zero or empty value, so a test
    // that reads exit_status or run after an early return does not read an undefined one.
    Parsed parsed{};
    std::ostringstream out;
    std::ostringstream err;
    // The streams are local strings, so nothing reaches the terminal and a test can compare the
    // exact text of a refusal.
    parsed.result = sim::parse_options(static_cast<int>(argv.size()), argv.data(), program,
                                       parsed.options, out, err);
    parsed.out = out.str();
    parsed.err = err.str();
    return parsed;
}

// Gives a path in the test folder under MORVI_TEST_TMP. It only joins the strings; the caller
// creates the file.
std::string temp_path(const std::string &name) {
    return testsupport::fresh_test_folder(MORVI_TEST_TMP) + "/" + name;
}

// Pins the defaults of morvi-sim. The line holds no option at all, so each value here comes from
// the structures or from the parser itself. Whoever changes a default must change it here, and the
// vpc test further down holds the values it shares with none of these lines.
TEST(SimOptionsDefaults, MatchTheCommandLineTable) {
    const Parsed parsed = parse({"--", "IMAGE.BIN"});
    ASSERT_TRUE(parsed.result.run);
    const sim::MachineConfig &config = parsed.options.config;
    EXPECT_EQ(config.ec_pair, 0);
    EXPECT_FALSE(config.no_ec);
    EXPECT_FALSE(config.no_kbc);
    EXPECT_EQ(config.flash_size, 16777216u);
    EXPECT_EQ(config.flash_id, 0xEF);
    EXPECT_TRUE(config.flash_in.empty());
    EXPECT_EQ(config.ec_latency, 1u);
    EXPECT_EQ(config.erase_latency, 100u);
    EXPECT_TRUE(config.faults.empty());
    EXPECT_EQ(config.screen_columns, 80);
    EXPECT_EQ(config.screen_rows, 25);
    EXPECT_TRUE(config.keys_during_flash.empty());
    EXPECT_FALSE(config.smbios.present);
    EXPECT_EQ(config.smbios.uuid, "");
    // The default is also the largest number --disk-free takes, so the field alone cannot tell
    // "not given" from that number. The DiskFreeHex row uses one less, which no default could
    // produce.
    EXPECT_EQ(config.disk_free, UINT64_MAX);
    EXPECT_EQ(config.smbios_entry, sim::SmbiosEntry::Anchor32);
    // The default table address lies below 4 GiB, as it must: the default entry point is the
    // 32-bit one, and a wider address with it is refused.
    EXPECT_EQ(config.smbios_table_address, 0x7FEE1000u);
    EXPECT_TRUE(parsed.options.stdout_path.empty());
    EXPECT_FALSE(parsed.options.live);
    EXPECT_EQ(parsed.options.tool_arguments, std::vector<std::string>{"IMAGE.BIN"});
    EXPECT_EQ(parsed.err, "");
}

// One accepted command line. The check is a function and not an expected value because the options
// end up in fields of different types, and some rows look at several of them.
struct OptionCase {
    const char *name;
    std::vector<std::string> arguments;
    sim::Program program;
    // Gets the options only after the parse has succeeded, so a check need not look at the result
    // again.
    std::function<void(const sim::SimOptions &)> check;
};

class SimOptionsEach : public ::testing::TestWithParam<OptionCase> {};

// Runs a row's options, followed by a tool line of one argument, and hands the options to the
// row's own check.
TEST_P(SimOptionsEach, SetsItsField) {
    std::vector<std::string> arguments = GetParam().arguments;
    // The separator and "X" show that the option took its own value and no more. An option that
    // swallowed one argument too many would take "--" or "X", and the comparison of tool_arguments
    // below would fail.
    arguments.push_back("--");
    arguments.push_back("X");
    const Parsed parsed = parse(arguments, GetParam().program);
    ASSERT_TRUE(parsed.result.run) << parsed.err;
    GetParam().check(parsed.options);
    EXPECT_EQ(parsed.options.tool_arguments, std::vector<std::string>{"X"});
}

using sim::Program;
using Options = const sim::SimOptions &;

// Rows leave out the separator and the tool line, since the test adds them. Options that both
// programs have are tried under one or the other, and numbers appear in decimal and hex: "190"
// must give 0xBE. A value may follow as the next argument or after an equals sign, as in
// "--flash-size=0x20000". Most rows choose a value that differs from the default, for otherwise an
// option that did nothing would pass.
const OptionCase OPTION_CASES[] = {
    {"DateTime",
     {"--date-time", "2028-02-29T23:59:58"},
     Program::Vpc,
     [](Options o) {
         // A leap day near the end of a minute: 2028 is divisible by 4, so February 29 is valid,
         // and no two of the six numbers are alike, so swapped fields would show.
         const sim::ClockDate &d = o.config.date_time;
         EXPECT_EQ(std::vector<int>({d.year, d.month, d.day, d.hour, d.minute, d.second}),
                   std::vector<int>({2028, 2, 29, 23, 59, 58}));
     }},
    {"LogFault",
     {"--fault", "write-error:log"},
     Program::MorviSim,
     [](Options o) {
         // The word "log" in the place of the block selects a kind of its own, LogWriteError, and
         // not WriteError with a special block number.
         ASSERT_EQ(o.config.faults.size(), 1u);
         EXPECT_EQ(o.config.faults[0].kind, sim::FaultKind::LogWriteError);
     }},
    {"EcPair",
     {"--ec-pair", "2"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.config.ec_pair, 2); }},
    {"FlashSize",
     {"--flash-size", "1048576"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.config.flash_size, 1048576u); }},
    {"FlashSizeHex",
     {"--flash-size=0x20000"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.config.flash_size, 0x20000u); }},
    {"FlashIdHex",
     {"--flash-id", "0xBF"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.config.flash_id, 0xBF); }},
    {"FlashIdDecimal",
     {"--flash-id", "190"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.config.flash_id, 0xBE); }},
    {"FlashOut",
     {"--flash-out", "out.bin"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.flash_out_path, "out.bin"); }},
    {"NoEc", {"--no-ec"}, Program::MorviSim, [](Options o) { EXPECT_TRUE(o.config.no_ec); }},
    {"NoKbc", {"--no-kbc"}, Program::MorviSim, [](Options o) { EXPECT_TRUE(o.config.no_kbc); }},
    {"EcLatencyZero",
     {"--ec-latency", "0"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.config.ec_latency, 0u); }},
    {"EraseLatency",
     {"--erase-latency", "5000"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.config.erase_latency, 5000u); }},
    {"ScreenSize",
     {"--screen-size", "80x50"},
     Program::MorviSim,
     [](Options o) {
         // Columns come first, then rows. With 80x50 the two numbers differ, so a parser that
         // swapped them would fail.
         EXPECT_EQ(o.config.screen_columns, 80);
         EXPECT_EQ(o.config.screen_rows, 50);
     }},
    {"ScreenSize40",
     {"--screen-size", "40x25"},
     Program::Vpc,
     [](Options o) { EXPECT_EQ(o.config.screen_columns, 40); }},
    {"Screen",
     {"--screen", "s.txt"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.screen_path, "s.txt"); }},
    {"Trace",
     {"--trace", "t.txt"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.trace_path, "t.txt"); }},
    {"Stdout",
     {"--stdout", "o.txt"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.stdout_path, "o.txt"); }},
    {"Live", {"--live"}, Program::MorviSim, [](Options o) { EXPECT_TRUE(o.live); }},
    {"Count", {"--count"}, Program::Vpc, [](Options o) { EXPECT_TRUE(o.count); }},
    {"Faults",
     {"--fault", "corrupt:2:1234:3", "--fault", "silent:4", "--fault=stuck-ibf:5", "--fault",
      "read-error:6", "--fault", "no-memory:4", "--fault", "kbc-stuck:2"},
     Program::MorviSim,
     [](Options o) {
         // --fault may be repeated, unlike --ec-pair, and each use adds an entry. The checks go by
         // index because the faults must keep the order of the command line, also where one of
         // them is written with an equals sign.
         const std::vector<sim::Fault> &f = o.config.faults;
         // An ASSERT and not an EXPECT: with fewer entries the lines below would read past the end
         // of the vector.
         ASSERT_EQ(f.size(), 6u);
         EXPECT_EQ(f[0].kind, sim::FaultKind::Corrupt);
         EXPECT_EQ(f[0].block, 2u);
         EXPECT_EQ(f[0].offset, 1234u);
         EXPECT_EQ(f[0].count, 3u);
         EXPECT_EQ(f[1].kind, sim::FaultKind::Silent);
         EXPECT_EQ(f[1].block, 4u);
         EXPECT_EQ(f[2].kind, sim::FaultKind::StuckIbf);
         EXPECT_EQ(f[2].block, 5u);
         EXPECT_EQ(f[3].kind, sim::FaultKind::ReadError);
         EXPECT_EQ(f[3].block, 6u);
         EXPECT_EQ(f[4].kind, sim::FaultKind::NoMemory);
         EXPECT_EQ(f[4].count, 4u);
         EXPECT_EQ(f[5].kind, sim::FaultKind::KbcStuck);
         EXPECT_EQ(f[5].count, 2u);
     }},
    {"NewFaultForms",
     {"--fault", "silent:id", "--fault", "read-error:3:2", "--fault", "write-error:1", "--fault",
      "flaky-read:2:5"},
     Program::Vpc,
     [](Options o) {
         // These forms take the same path through --fault under vpc. The "id" form has no block to
         // check, while "read-error:3:2" must put 3 in block and 2 in pass, and "flaky-read:2:5"
         // must put 5 in count.
         const std::vector<sim::Fault> &f = o.config.faults;
         ASSERT_EQ(f.size(), 4u);
         EXPECT_EQ(f[0].kind, sim::FaultKind::SilentFromId);
         EXPECT_EQ(f[1].kind, sim::FaultKind::ReadError);
         EXPECT_EQ(f[1].block, 3u);
         EXPECT_EQ(f[1].pass, 2u);
         EXPECT_EQ(f[2].kind, sim::FaultKind::WriteError);
         EXPECT_EQ(f[2].block, 1u);
         EXPECT_EQ(f[3].kind, sim::FaultKind::FlakyRead);
         EXPECT_EQ(f[3].block, 2u);
         EXPECT_EQ(f[3].count, 5u);
     }},
    {"PicMasksHex",
     {"--pic-masks", "0xBA:0x9F"},
     Program::MorviSim,
     [](Options o) {
         // The first number is the master's mask and the second the slave's. The next row does the
         // same in decimal and at both ends of a byte, 0 and 255.
         EXPECT_EQ(o.config.pic_master_mask, 0xBA);
         EXPECT_EQ(o.config.pic_slave_mask, 0x9F);
     }},
    {"PicMasksDecimal",
     {"--pic-masks=0:255"},
     Program::Vpc,
     [](Options o) {
         EXPECT_EQ(o.config.pic_master_mask, 0x00);
         EXPECT_EQ(o.config.pic_slave_mask, 0xFF);
     }},
    {"TraceTimes",
     {"--trace-times"},
     Program::MorviSim,
     [](Options o) { EXPECT_TRUE(o.trace_times); }},
    {"TraceTimesVpc",
     {"--trace-times"},
     Program::Vpc,
     [](Options o) { EXPECT_TRUE(o.trace_times); }},
    {"ScrambleRegisters",
     {"--scramble-registers"},
     Program::Vpc,
     [](Options o) { EXPECT_TRUE(o.vpc.scramble_registers); }},
    {"Windows", {"--windows"}, Program::Vpc, [](Options o) { EXPECT_TRUE(o.vpc.windows); }},
    {"PitReload",
     {"--pit-reload", "0x1000"},
     Program::Vpc,
     [](Options o) { EXPECT_EQ(o.config.pit_reload, 4096u); }},
    {"PitReloadSmallest",
     {"--pit-reload", "2"},
     Program::Vpc,
     [](Options o) { EXPECT_EQ(o.config.pit_reload, 2u); }},
    {"SharedDrives",
     {"--shared-drives", "bA"},
     Program::Vpc,
     [](Options o) { EXPECT_EQ(o.vpc.shared_drives, "BA"); }},
    {"NtDosBox", {"--nt-dos-box"}, Program::Vpc, [](Options o) { EXPECT_TRUE(o.vpc.nt_dos_box); }},
    {"AtKeyboardBios",
     {"--at-keyboard-bios"},
     Program::Vpc,
     [](Options o) { EXPECT_TRUE(o.vpc.at_keyboard_bios); }},
    {"Typeahead",
     {"--typeahead", "a^Sb^@^[^_Z"},
     Program::Vpc,
     [](Options o) {
         // A caret and a sign give the sign's code less 0x40: "^S" is 0x53 - 0x40 = 0x13. The
         // literal is split after \x13 because a hex escape takes all the hex digits that follow,
         // and the b would join it. The length 7 must be given, as the string holds a zero byte
         // from "^@" and would end there otherwise.
         EXPECT_EQ(o.vpc.typeahead, std::string("a\x13"
                                                "b\0\x1B\x1F"
                                                "Z",
                                                7));
     }},
    // Each key pressed and let go in scan code set 1; Shift for a capital and the upper signs.
    {"KeysDuringFlash",
     {"--keys-during-flash", "aB\\r^C^B^D \\\\^^"},
     Program::MorviSim,
     [](Options o) {
         // The code for letting go is the code for pressing plus 0x80, so a is 0x1E, 0x9E. A
         // modifier goes down before its key and comes up after it, as in 0x2A, 0x30, 0xB0, 0xAA
         // for B. In Ctrl-Break both codes of the inner key carry the prefix 0xE0. The text holds
         // a backslash and an r for Enter, not a carriage return, for the C++ literal doubles the
         // backslash.
         EXPECT_EQ(o.config.keys_during_flash,
                   (std::vector<uint8_t>{0x1E, 0x9E,                         // a
                                         0x2A, 0x30, 0xB0, 0xAA,             // B
                                         0x1C, 0x9C,                         // Enter
                                         0x1D, 0x2E, 0xAE, 0x9D,             // Ctrl-C
                                         0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D, // Ctrl-Break
                                         0x1D, 0x38, 0x53, 0xD3, 0xB8, 0x9D, // Ctrl-Alt-Del
                                         0x39, 0xB9,                         // space
                                         0x2B, 0xAB,                         // backslash
                                         0x2A, 0x07, 0x87, 0xAA}));          // caret
     }},
    {"KeysDuringFlashForVpc",
     {"--keys-during-flash", "1?"},
     Program::Vpc,
     [](Options o) {
         // The digit needs no Shift and gives two codes; the question mark is an upper sign and
         // gives four, with Shift (0x2A, 0xAA) around its key (0x35, 0xB5).
         EXPECT_EQ(o.config.keys_during_flash,
                   (std::vector<uint8_t>{0x02, 0x82, 0x2A, 0x35, 0xB5, 0xAA}));
     }},
    {"KeysDuringFlashSixteenKeys",
     {"--keys-during-flash", std::string(15, 'x') + "^D"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.config.keys_during_flash.size(), 15u * 2 + 6); }},
    {"Smbios",
     {"--smbios", "LENOVO:20XW00ABUS:PF12345A"},
     Program::MorviSim,
     [](Options o) {
         // Shows the order of the fields: maker, model, serial, split at the colons. Each of the
         // three has its own text, so a swap would be seen.
         EXPECT_TRUE(o.config.smbios.present);
         EXPECT_EQ(o.config.smbios.manufacturer, "LENOVO");
         EXPECT_EQ(o.config.smbios.product, "20XW00ABUS");
         EXPECT_EQ(o.config.smbios.serial, "PF12345A");
     }},
    {"SmbiosVpcBlanksAndEmptyFields",
     {"--smbios", "Dell Inc.::"},
     Program::Vpc,
     [](Options o) {
         // A blank inside a field is kept. Empty fields are allowed as long as both colons are
         // there, and present is still set, which keeps a machine with blank entries apart from
         // "none".
         EXPECT_TRUE(o.config.smbios.present);
         EXPECT_EQ(o.config.smbios.manufacturer, "Dell Inc.");
         EXPECT_EQ(o.config.smbios.product, "");
         EXPECT_EQ(o.config.smbios.serial, "");
     }},
    {"SmbiosLongestFields",
     {"--smbios", std::string(64, 'a') + ":" + std::string(64, '~') + ": "},
     Program::MorviSim,
     [](Options o) {
         // 64 characters is the limit for a field, and the BAD_CASES row with 65 shows the other
         // side of it. The tilde and the blank are the ends of printable ASCII, and a serial of
         // one blank is stored as it is, not trimmed.
         EXPECT_EQ(o.config.smbios.manufacturer, std::string(64, 'a'));
         EXPECT_EQ(o.config.smbios.product, std::string(64, '~'));
         EXPECT_EQ(o.config.smbios.serial, " ");
     }},
    {"SmbiosNone",
     {"--smbios", "none"},
     Program::Vpc,
     [](Options o) { EXPECT_FALSE(o.config.smbios.present); }},
    {"SmbiosUuid",
     {"--smbios", "LENOVO:20XW00ABUS:PF12345A:00112233-4455-6677-8899-aabbccddeeff"},
     Program::MorviSim,
     [](Options o) {
         // The fourth field is the UUID. It is stored without its dashes and in capitals, so later
         // code always finds 32 hex digits or an empty string.
         EXPECT_EQ(o.config.smbios.serial, "PF12345A");
         EXPECT_EQ(o.config.smbios.uuid, "00112233445566778899AABBCCDDEEFF");
     }},
    {"SmbiosUuidDashesAnywhereAndEmptySerial",
     {"--smbios", "A:B::-0-0112233445566778899aAbBcCdDeE-fF--"},
     Program::Vpc,
     [](Options o) {
         // Dashes are dropped wherever they stand, even at the start, doubled or at the end; only
         // the count of the 32 digits matters. The empty serial before it must not shift the UUID
         // into the wrong field.
         EXPECT_EQ(o.config.smbios.serial, "");
         EXPECT_EQ(o.config.smbios.uuid, "00112233445566778899AABBCCDDEEFF");
     }},
    {"SmbiosWithoutUuid",
     {"--smbios", "A:B:C"},
     Program::Vpc,
     [](Options o) { EXPECT_EQ(o.config.smbios.uuid, ""); }},
    {"DiskFree",
     {"--disk-free", "1000000"},
     Program::MorviSim,
     [](Options o) { EXPECT_EQ(o.config.disk_free, 1000000u); }},
    {"DiskFreeHex",
     {"--disk-free", "0xFFFFFFFFFFFFFFFE"},
     Program::Vpc,
     [](Options o) { EXPECT_EQ(o.config.disk_free, 0xFFFFFFFFFFFFFFFEu); }},
    {"DiskFreeZero",
     {"--disk-free", "0"},
     Program::Vpc,
     [](Options o) { EXPECT_EQ(o.config.disk_free, 0u); }},
    {"WriteProtect",
     {"--write-protect"},
     Program::Vpc,
     [](Options o) { EXPECT_TRUE(o.vpc.write_protect); }},
    {"SmbiosEntry3",
     {"--smbios-entry", "3"},
     Program::Vpc,
     [](Options o) { EXPECT_EQ(o.config.smbios_entry, sim::SmbiosEntry::Anchor64); }},
    {"SmbiosEntryBoth",
     {"--smbios-entry", "both"},
     Program::Vpc,
     [](Options o) { EXPECT_EQ(o.config.smbios_entry, sim::SmbiosEntry::Both); }},
    {"SmbiosEntry2",
     {"--smbios-entry", "2", "--smbios", "A:B:C"},
     Program::Vpc,
     [](Options o) { EXPECT_EQ(o.config.smbios_entry, sim::SmbiosEntry::Anchor32); }},
    {"SmbiosTableAbove4GiB",
     {"--smbios-table-at", "0x123456789000", "--smbios-entry", "3"},
     Program::Vpc,
     [](Options o) { EXPECT_EQ(o.config.smbios_table_address, 0x123456789000u); }},
    {"SmbiosTableAtZero",
     {"--smbios-table-at", "0"},
     Program::Vpc,
     [](Options o) { EXPECT_EQ(o.config.smbios_table_address, 0u); }},
    {"SmbiosTableAtTheLast32BitAddress",
     {"--smbios-table-at", "4294967295", "--smbios-entry", "both"},
     Program::Vpc,
     [](Options o) { EXPECT_EQ(o.config.smbios_table_address, 0xFFFFFFFFu); }},
    {"TypeaheadFifteenKeys",
     {"--typeahead", "^C23456789ABCDE"},
     Program::Vpc,
     [](Options o) {
         // The literal is split after \x03 because the 2 that follows is a hex digit and would
         // become part of the escape.
         EXPECT_EQ(o.vpc.typeahead, "\x03"
                                    "23456789ABCDE");
     }},
};

// A version as typed and the two numbers it must give. The minor number is in hundredths, so 10
// stands for both "3.1" and "3.10".
struct DosVersionCase {
    const char *text;
    int major;
    int minor;
};

class SimOptionsDosVersion : public ::testing::TestWithParam<DosVersionCase> {};

// One digit after the point counts as tenths and two are taken as they stand: "3.1" gives 10,
// "3.10" gives 10 and "3.01" gives 1. A parser that simply read the digits as a number would give
// 1 for "3.1".
TEST_P(SimOptionsDosVersion, ReadsTenthsFromOneDigit) {
    const Parsed parsed = parse({"--dos-version", GetParam().text, "--", "X"}, Program::Vpc);
    ASSERT_TRUE(parsed.result.run) << parsed.err;
    EXPECT_EQ(parsed.options.vpc.dos_major, GetParam().major);
    EXPECT_EQ(parsed.options.vpc.dos_minor, GetParam().minor);
}

// Besides the readings of the minor number, the rows try major numbers from 2 to 9 and the largest
// minor, 99. These rows carry no names, so GoogleTest numbers them.
INSTANTIATE_TEST_SUITE_P(
    Versions, SimOptionsDosVersion,
    ::testing::Values(DosVersionCase{"3.0", 3, 0}, DosVersionCase{"3.1", 3, 10},
                      DosVersionCase{"3.10", 3, 10}, DosVersionCase{"3.01", 3, 1},
                      DosVersionCase{"6.22", 6, 22}, DosVersionCase{"2.11", 2, 11},
                      DosVersionCase{"9.99", 9, 99}));

// Pins the defaults that matter to vpc: its own options and some fields of the shared
// configuration. It runs with the vpc program because that is where these defaults are used.
TEST(SimOptionsVpcDefaults, MatchTheCommandLineTable) {
    const Parsed parsed = parse({"--", "MORVI.EXE"}, Program::Vpc);
    ASSERT_TRUE(parsed.result.run) << parsed.err;
    const sim::VpcOptions &vpc = parsed.options.vpc;
    EXPECT_FALSE(vpc.scramble_registers);
    // The default version is 6.22, so the row "6.22" in the table above cannot tell by itself
    // whether the option was read; the other rows do that.
    EXPECT_EQ(vpc.dos_major, 6);
    EXPECT_EQ(vpc.dos_minor, 22);
    EXPECT_FALSE(vpc.windows);
    EXPECT_FALSE(vpc.nt_dos_box);
    EXPECT_EQ(vpc.typeahead, "");
    EXPECT_FALSE(vpc.at_keyboard_bios);
    EXPECT_FALSE(vpc.write_protect);
    EXPECT_FALSE(parsed.options.trace_times);
    // The same pair that the message of a bad --pic-masks gives as its example, 0xB8:0x8F. If the
    // default changes, that text must follow.
    EXPECT_EQ(parsed.options.config.pic_master_mask, 0xB8);
    EXPECT_EQ(parsed.options.config.pic_slave_mask, 0x8F);
    // The default is the top of the range that --pit-reload takes, stored as 65536 itself. The
    // field must therefore be wider than 16 bits, where the number would turn into 0.
    EXPECT_EQ(parsed.options.config.pit_reload, 65536u);
}

INSTANTIATE_TEST_SUITE_P(Options, SimOptionsEach, ::testing::ValuesIn(OPTION_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// One refused command line. The rows hold the full line, separator included where there is one,
// since the test adds nothing to it.
struct BadCase {
    const char *name;
    std::vector<std::string> arguments;
    sim::Program program;
    // A piece that must occur somewhere in the error text. Rows with a short piece, such as the
    // option's name, leave the wording free; rows with a sentence and its line feed pin that
    // sentence to its end.
    const char *message_part;
};

class SimOptionsBad : public ::testing::TestWithParam<BadCase> {};

// Demands four things of a refusal: the program must not run, the status is 64, the message holds
// the row's piece, and it begins with the name of the program that was called.
TEST_P(SimOptionsBad, ExitWith64AndAClearMessage) {
    const Parsed parsed = parse(GetParam().arguments, GetParam().program);
    EXPECT_FALSE(parsed.result.run);
    EXPECT_EQ(parsed.result.exit_status, 64);
    EXPECT_NE(parsed.err.find(GetParam().message_part), std::string::npos) << parsed.err;
    // rfind with position 0 looks for a match only at the start, so this is a test for a prefix.
    // The name must be that of the program asked for, since the two share one parser.
    EXPECT_EQ(parsed.err.rfind(GetParam().program == Program::Vpc ? "vpc: " : "morvi-sim: ", 0), 0u)
        << parsed.err;
}

// Many rows stand one step outside a limit: 16777217 for the flash size, 256 for a block, 65
// characters for an SMBIOS field, 2099 passed over for a date before 1980. Others give an option
// to the program that does not have it, which must be refused like an unknown one. The table
// address is checked against the entry point once both are known: 0x100000000 fails with the
// default entry and with "both", yet the accepted rows give a wide address before "--smbios-entry
// 3". Control characters in tool arguments are shown as \x0A, so the message stays on one line.
const BadCase BAD_CASES[] = {
    {"DateTimeNotALeapYear",
     {"--date-time", "2027-02-29T12:00:00", "--", "X"},
     Program::MorviSim,
     "--date-time takes YYYY-MM-DDTHH:MM:SS from 1980 to 2099"},
    {"DateTimeBeforeDos",
     {"--date-time", "1979-12-31T12:00:00", "--", "X"},
     Program::Vpc,
     "--date-time"},
    {"DateTimeHour24",
     {"--date-time", "2026-01-01T24:00:00", "--", "X"},
     Program::MorviSim,
     "--date-time"},
    {"DateTimeBlank",
     {"--date-time", "2026-01-01 12:00:00", "--", "X"},
     Program::MorviSim,
     "--date-time"},
    {"EcPairThree", {"--ec-pair", "3", "--", "X"}, Program::MorviSim, "--ec-pair"},
    {"EcPairText", {"--ec-pair", "one"}, Program::MorviSim, "--ec-pair"},
    {"EcPairMissing", {"--ec-pair"}, Program::MorviSim, "--ec-pair"},
    {"FlashSizeZero", {"--flash-size", "0"}, Program::MorviSim, "--flash-size"},
    {"FlashSizeTooBig", {"--flash-size", "16777217"}, Program::MorviSim, "--flash-size"},
    {"FlashIdTooBig", {"--flash-id", "0x100"}, Program::MorviSim, "--flash-id"},
    {"FlashIdNegative", {"--flash-id=-1"}, Program::MorviSim, "--flash-id"},
    {"FlashIdBareHexPrefix", {"--flash-id", "0x"}, Program::MorviSim, "--flash-id"},
    {"LatencyNegative", {"--ec-latency=-1"}, Program::MorviSim, "--ec-latency"},
    {"EraseLatencyText", {"--erase-latency", "10ms"}, Program::MorviSim, "--erase-latency"},
    {"ScreenSizeNoX", {"--screen-size", "80"}, Program::MorviSim, "--screen-size"},
    {"ScreenSizeNarrow", {"--screen-size", "20x25"}, Program::MorviSim, "--screen-size"},
    {"ScreenSizeShort", {"--screen-size", "80x10"}, Program::MorviSim, "--screen-size"},
    {"FaultUnknown", {"--fault", "melt:1"}, Program::MorviSim, "unknown fault"},
    {"FaultTooFewFields",
     {"--fault", "corrupt:1:2"},
     Program::MorviSim,
     "corrupt:BLOCK:OFFSET:COUNT"},
    {"FaultTooManyFields", {"--fault", "silent:1:2"}, Program::MorviSim, "silent:BLOCK"},
    {"FaultBlockTooBig",
     {"--fault", "stuck-ibf:256"},
     Program::MorviSim,
     "--fault \"stuck-ibf:256\": BLOCK must be a number from 0 to 255"},
    {"FaultOffsetTooBig",
     {"--fault", "corrupt:0:65536:1"},
     Program::MorviSim,
     "OFFSET must be a number from 0 to 65535"},
    {"FaultCountZero",
     {"--fault", "corrupt:0:0:0"},
     Program::MorviSim,
     "COUNT must be a number from 1"},
    {"FaultBufferFive",
     {"--fault", "no-memory:5"},
     Program::MorviSim,
     "N must be a number from 1 to 4"},
    {"FaultKbcZero",
     {"--fault", "kbc-stuck:0"},
     Program::MorviSim,
     "N must be a number from 1 to 2"},
    {"FaultKbcThree",
     {"--fault", "kbc-stuck:3"},
     Program::MorviSim,
     "N must be a number from 1 to 2"},
    {"UnknownOption", {"--bogus", "--", "X"}, Program::MorviSim, "--bogus"},
    {"LiveForVpc", {"--live"}, Program::Vpc, "--live"},
    {"CountForMorviSim", {"--count"}, Program::MorviSim, "--count"},
    {"RepeatedOption", {"--ec-pair", "1", "--ec-pair", "2"}, Program::MorviSim, "--ec-pair"},
    {"FlashInMissing",
     {"--flash-in", "/nonexistent/flash.bin"},
     Program::MorviSim,
     "/nonexistent/flash.bin"},
    {"FaultSilentWord", {"--fault", "silent:ID"}, Program::MorviSim, "(silent:BLOCK or silent:id)"},
    {"FaultReadErrorPassFour",
     {"--fault", "read-error:1:4"},
     Program::MorviSim,
     "--fault \"read-error:1:4\": PASS must be a number from 1 to 3"},
    {"FaultFlakyReadZero",
     {"--fault", "flaky-read:1:0"},
     Program::MorviSim,
     "--fault \"flaky-read:1:0\": N must be a number from 1"},
    {"PicMasksOne",
     {"--pic-masks", "0xB8"},
     Program::MorviSim,
     "--pic-masks takes M1:M2, two bytes from 0 to 255 (0xB8:0x8F), not \"0xB8\"\n"},
    {"PicMasksTooBig", {"--pic-masks", "0x100:0"}, Program::MorviSim, "not \"0x100:0\""},
    {"PicMasksThree", {"--pic-masks", "1:2:3"}, Program::Vpc, "not \"1:2:3\""},
    {"PicMasksNoSlave", {"--pic-masks", "1:"}, Program::MorviSim, "not \"1:\""},
    {"DosVersionOne",
     {"--dos-version", "1.0"},
     Program::Vpc,
     "--dos-version takes X.Y with X from 2 to 9 and Y one or two digits (3.1 is 3.10), not "
     "\"1.0\"\n"},
    {"DosVersionTen", {"--dos-version", "10.0"}, Program::Vpc, "not \"10.0\""},
    {"DosVersionNoMinor", {"--dos-version", "3"}, Program::Vpc, "not \"3\""},
    {"DosVersionDotOnly", {"--dos-version", "3."}, Program::Vpc, "not \"3.\""},
    {"DosVersionThreeDigits", {"--dos-version", "3.100"}, Program::Vpc, "not \"3.100\""},
    {"DosVersionComma", {"--dos-version", "3,1"}, Program::Vpc, "not \"3,1\""},
    {"DosVersionLetter", {"--dos-version", "6.2a"}, Program::Vpc, "not \"6.2a\""},
    {"TypeaheadTooLong",
     {"--typeahead", "0123456789ABCDEF"},
     Program::Vpc,
     "--typeahead takes at most 15 keys, ^@ to ^_ for control keys, not \"0123456789ABCDEF\"\n"},
    {"TypeaheadCaretAtEnd", {"--typeahead", "ab^"}, Program::Vpc, "not \"ab^\""},
    {"KeysDuringFlashUnknownControl",
     {"--keys-during-flash", "a^Q"},
     Program::MorviSim,
     "--keys-during-flash takes at most 16 keys: printable ASCII, \\r, ^C, ^B, ^D, \\\\ or ^^, "
     "not \"a^Q\"\n"},
    {"KeysDuringFlashUnknownEscape", {"--keys-during-flash", "\\n"}, Program::Vpc, "not \"\\n\""},
    {"KeysDuringFlashCaretAtEnd", {"--keys-during-flash", "ab^"}, Program::Vpc, "not \"ab^\""},
    {"KeysDuringFlashBackslashAtEnd",
     {"--keys-during-flash", "ab\\"},
     Program::MorviSim,
     "not \"ab\\\""},
    {"KeysDuringFlashTab", {"--keys-during-flash", "a\tb"}, Program::MorviSim, "not \"a\tb\""},
    {"KeysDuringFlashNotAscii",
     {"--keys-during-flash", "\xC3\xA9"},
     Program::MorviSim,
     "--keys-during-flash takes"},
    {"KeysDuringFlashTooMany",
     {"--keys-during-flash", std::string(16, 'x') + "^C"},
     Program::MorviSim,
     "--keys-during-flash takes at most 16 keys"},
    {"PitReloadOdd",
     {"--pit-reload", "4095"},
     Program::Vpc,
     "--pit-reload takes an even number, not \"4095\"\n"},
    {"PitReloadZero",
     {"--pit-reload", "0"},
     Program::Vpc,
     "--pit-reload takes a number from 2 to 65536, not \"0\"\n"},
    {"PitReloadTooBig", {"--pit-reload", "65538"}, Program::Vpc, "not \"65538\""},
    {"PitReloadForMorviSim", {"--pit-reload", "4096"}, Program::MorviSim, "--pit-reload"},
    {"SharedDrivesOneLetterTwice",
     {"--shared-drives", "aA"},
     Program::Vpc,
     "--shared-drives takes two different drive letters (AB), not \"aA\"\n"},
    {"SharedDrivesThreeLetters", {"--shared-drives", "ABC"}, Program::Vpc, "not \"ABC\""},
    {"SharedDrivesColon", {"--shared-drives", "A:"}, Program::Vpc, "not \"A:\""},
    {"SharedDrivesForMorviSim", {"--shared-drives", "AB"}, Program::MorviSim, "--shared-drives"},
    {"TypeaheadLowerCase", {"--typeahead", "^c"}, Program::Vpc, "not \"^c\""},
    {"TypeaheadBelowAt", {"--typeahead", "^?"}, Program::Vpc, "not \"^?\""},
    {"DosVersionForMorviSim", {"--dos-version", "6.22"}, Program::MorviSim, "--dos-version"},
    {"WindowsForMorviSim", {"--windows"}, Program::MorviSim, "--windows"},
    {"NtDosBoxForMorviSim", {"--nt-dos-box"}, Program::MorviSim, "--nt-dos-box"},
    {"TypeaheadForMorviSim", {"--typeahead", "x"}, Program::MorviSim, "--typeahead"},
    {"ScrambleForMorviSim", {"--scramble-registers"}, Program::MorviSim, "--scramble-registers"},
    {"AtBiosForMorviSim", {"--at-keyboard-bios"}, Program::MorviSim, "--at-keyboard-bios"},
    {"SmbiosTwoFields",
     {"--smbios", "LENOVO:20XW00ABUS"},
     Program::MorviSim,
     "--smbios takes MAKER:MODEL:SERIAL (printable ASCII, at most 64 characters each, no ':' "
     "inside), then :UUID if the machine has one (32 hex digits, dashes allowed), or none, not "
     "\"LENOVO:20XW00ABUS\"\n"},
    {"SmbiosFourFields", {"--smbios", "A:B:C:D"}, Program::Vpc, "not \"A:B:C:D\""},
    {"SmbiosNoneInCapitals", {"--smbios", "NONE"}, Program::MorviSim, "not \"NONE\""},
    {"SmbiosFieldTooLong",
     {"--smbios", "A:" + std::string(65, 'B') + ":C"},
     Program::Vpc,
     "--smbios takes MAKER:MODEL:SERIAL"},
    {"SmbiosTab", {"--smbios", "A:B\t1:C"}, Program::MorviSim, "not \"A:B\t1:C\""},
    {"SmbiosNotAscii", {"--smbios", "A:B:\xC3\xA9"}, Program::MorviSim, "--smbios takes"},
    {"SmbiosUuidShort",
     {"--smbios", "A:B:C:00112233445566778899AABBCCDDEE"},
     Program::MorviSim,
     "not \"A:B:C:00112233445566778899AABBCCDDEE\""},
    {"SmbiosUuidLong",
     {"--smbios", "A:B:C:00112233445566778899AABBCCDDEEFF0"},
     Program::Vpc,
     "--smbios takes"},
    {"SmbiosUuidNotHex",
     {"--smbios", "A:B:C:00112233445566778899AABBCCDDEEFG"},
     Program::Vpc,
     "not \"A:B:C:00112233445566778899AABBCCDDEEFG\""},
    {"SmbiosUuidEmpty", {"--smbios", "A:B:C:"}, Program::MorviSim, "not \"A:B:C:\""},
    {"SmbiosUuidBlank",
     {"--smbios", "A:B:C:00112233 445566778899AABBCCDDEEFF"},
     Program::MorviSim,
     "--smbios takes"},
    {"SmbiosFiveFields",
     {"--smbios", "A:B:C:00112233445566778899AABBCCDDEEFF:x"},
     Program::Vpc,
     "--smbios takes"},
    {"DiskFreeWord",
     {"--disk-free", "lots"},
     Program::MorviSim,
     "--disk-free takes a number from 0 to 18446744073709551615, not \"lots\"\n"},
    {"DiskFreePastSixtyFourBits",
     {"--disk-free", "18446744073709551616"},
     Program::Vpc,
     "--disk-free takes a number"},
    {"WriteProtectForMorviSim", {"--write-protect"}, Program::MorviSim, "--write-protect"},
    {"SmbiosEntryForMorviSim", {"--smbios-entry", "3"}, Program::MorviSim, "--smbios-entry"},
    {"SmbiosTableAtForMorviSim",
     {"--smbios-table-at", "0"},
     Program::MorviSim,
     "--smbios-table-at"},
    {"SmbiosEntryFour",
     {"--smbios-entry", "4"},
     Program::Vpc,
     "--smbios-entry takes 2, 3 or both, not \"4\"\n"},
    {"SmbiosEntryInCapitals", {"--smbios-entry", "BOTH"}, Program::Vpc, "not \"BOTH\""},
    {"SmbiosTableAtWideFor2",
     {"--smbios-table-at", "0x100000000"},
     Program::Vpc,
     "--smbios-table-at \"0x100000000\" needs --smbios-entry 3: an \"_SM_\" entry point holds "
     "a 32-bit address\n"},
    {"SmbiosTableAtWideForBoth",
     {"--smbios-entry", "both", "--smbios-table-at", "4294967296"},
     Program::Vpc,
     "needs --smbios-entry 3"},
    {"SmbiosTableAtWord", {"--smbios-table-at", "high"}, Program::Vpc, "not \"high\""},
    // A line feed in an argument would forge a line of the record.
    {"ToolArgumentWithALineFeed",
     {"--", "EC.BIN", "/L:R.LOG\nresult: 0 ok"},
     Program::MorviSim,
     "a tool argument holds a control character: \"/L:R.LOG\\x0Aresult: 0 ok\""},
    {"ToolArgumentWithAnEscape", {"EC.BIN\x1b[2J"}, Program::MorviSim, "\"EC.BIN\\x1B[2J\""},
    {"ToolArgumentWithADelete", {"--", "A\x7f"}, Program::Vpc, "control character"},
};

// The names in the table must be unique within it, as they end the test names; the same name may
// stand in another table, whose test suite has a different name.
INSTANTIATE_TEST_SUITE_P(Options, SimOptionsBad, ::testing::ValuesIn(BAD_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// A whole command line and the part of it that must reach the tool. The simulator's share is
// watched through one flag only, no_ec.
struct ToolLineCase {
    const char *name;
    std::vector<std::string> arguments;
    std::vector<std::string> tool_arguments;
    // Tells on which side of the split "--no-ec" fell: true when the simulator took it, false when
    // it was left to the tool or not given.
    bool no_ec;
};

class SimOptionsToolLine : public ::testing::TestWithParam<ToolLineCase> {};

// Compares the tool's arguments as a list, so that their number, order, blanks and empty strings
// must all survive. It runs as morvi-sim, the default of parse().
TEST_P(SimOptionsToolLine, IsPassedAsItStands) {
    const Parsed parsed = parse(GetParam().arguments);
    ASSERT_TRUE(parsed.result.run) << parsed.err;
    EXPECT_EQ(parsed.options.tool_arguments, GetParam().tool_arguments);
    EXPECT_EQ(parsed.options.config.no_ec, GetParam().no_ec);
}

// The tool line starts after the first "--" or at the first argument that is not an option, and
// from there nothing is read as an option. In "--no-ec IMG --ec-pair 2" the pair goes to the tool.
// In "--trace IMG A B" the word IMG is the value of --trace, so the line starts at A. A lone dash
// and an empty string count as arguments, and a second "--" is passed on. An empty line is no
// error here.
const ToolLineCase TOOL_LINE_CASES[] = {
    {"Nothing", {}, {}, false},
    {"SeparatorOnly", {"--"}, {}, false},
    {"AfterSeparator", {"--no-ec", "--", "IMG", "1"}, {"IMG", "1"}, true},
    {"OptionsAfterSeparatorAreTheTools", {"--", "--no-ec", "-1"}, {"--no-ec", "-1"}, false},
    {"FirstNonOption", {"--no-ec", "IMG", "--ec-pair", "2"}, {"IMG", "--ec-pair", "2"}, true},
    {"ValueIsNotTheStart", {"--trace", "IMG", "A", "B"}, {"A", "B"}, false},
    {"EmptyArgumentsKept", {"--", "", "IMG", ""}, {"", "IMG", ""}, false},
    {"EmptyArgumentStarts", {"", "IMG"}, {"", "IMG"}, false},
    {"LaterSeparatorKept", {"--", "a", "--", "b"}, {"a", "--", "b"}, false},
    {"BlanksKept", {"--", "my image.bin", " 2"}, {"my image.bin", " 2"}, false},
    {"LoneDashIsAnArgument", {"-", "x"}, {"-", "x"}, false},
};

INSTANTIATE_TEST_SUITE_P(Lines, SimOptionsToolLine, ::testing::ValuesIn(TOOL_LINE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// Help is the one case here where run is false and the status is 0, so a caller must look at
// exit_status and not take run == false for an error.
TEST(SimOptionsHelp, PrintsTheOptionsAndStopsWithZero) {
    const Parsed parsed = parse({"--help"});
    EXPECT_FALSE(parsed.result.run);
    EXPECT_EQ(parsed.result.exit_status, 0);
    // These must be in the text: options of morvi-sim and two forms of --fault, which are listed
    // under their own names and not only as "FAULT".
    for (const char *name :
         {"--ec-pair", "--live", "--pic-masks", "--trace-times", "--keys-during-flash", "--smbios",
          "--disk-free", "image-changes:PASS", "power-cut:BLOCK"}) {
        EXPECT_NE(parsed.out.find(name), std::string::npos) << name;
    }
    // Options that only vpc has must not be offered to users of morvi-sim, which would refuse
    // them. The search is for a plain piece of text, so no other line of the help may mention
    // these names either.
    for (const char *name : {"--count", "--dos-version", "--typeahead", "--windows",
                             "--write-protect", "--smbios-entry", "--smbios-table-at"}) {
        EXPECT_EQ(parsed.out.find(name), std::string::npos) << name;
    }
}

// The counterpart for vpc: the options it shares with morvi-sim and its own must be listed, and
// --live, which it refuses, must not be.
TEST(SimOptionsHelp, VpcListsTheRigsOptions) {
    const Parsed parsed = parse({"--help"}, Program::Vpc);
    EXPECT_FALSE(parsed.result.run);
    EXPECT_EQ(parsed.result.exit_status, 0);
    for (const char *name :
         {"--count", "--pic-masks", "--trace-times", "--scramble-registers", "--dos-version",
          "--windows", "--nt-dos-box", "--typeahead", "--at-keyboard-bios", "--pit-reload",
          "--shared-drives", "--keys-during-flash", "--write-protect", "--smbios-entry",
          "--smbios-table-at", "--disk-free"}) {
        EXPECT_NE(parsed.out.find(name), std::string::npos) << name;
    }
    // The brackets around :UUID are part of the text looked for. They tell the user that the
    // fourth field may be left out, as the SmbiosWithoutUuid row shows.
    EXPECT_NE(parsed.out.find("--smbios MAKER:MODEL:SERIAL[:UUID]"), std::string::npos);
    EXPECT_NE(parsed.out.find("INT 15h AH=87h"), std::string::npos);
    EXPECT_EQ(parsed.out.find("--live"), std::string::npos);
}

TEST(SimOptionsFlashIn, ReadsTheFile) {
    const std::string path = temp_path("flash_in.bin");
    // The length 4 is needed because the last byte is zero and would otherwise be lost as the end
    // of the literal. The stream is a temporary: it closes at the end of this statement, so the
    // bytes are in the file before parse() reads it.
    std::ofstream(path, std::ios::binary) << std::string("\x01\x02\xFF\x00", 4);
    const Parsed parsed = parse({"--flash-in", path, "--", "X"});
    ASSERT_TRUE(parsed.result.run) << parsed.err;
    EXPECT_EQ(parsed.options.flash_in_path, path);
    // The bytes arrive as they are in the file, the zero included, and the vector is not filled up
    // to the flash size of 16777216.
    EXPECT_EQ(parsed.options.config.flash_in, (std::vector<uint8_t>{0x01, 0x02, 0xFF, 0x00}));
}

// The file has 65537 bytes for a flash of 65536, one too many. The size is set before the file is
// named, and the message must give the file's size so that the user sees what is wrong.
TEST(SimOptionsFlashIn, RefusesAFileLargerThanTheFlash) {
    const std::string path = temp_path("flash_in_large.bin");
    std::ofstream(path, std::ios::binary) << std::string(65537, 'a');
    const Parsed parsed = parse({"--flash-size", "65536", "--flash-in", path});
    EXPECT_FALSE(parsed.result.run);
    EXPECT_EQ(parsed.result.exit_status, 64);
    EXPECT_NE(parsed.err.find("65537"), std::string::npos) << parsed.err;
}

// A tool line for vpc, with the executable at index 0, and the status that check_dos_arguments
// must return for it.
struct DosCase {
    const char *name;
    std::vector<std::string> tool_arguments;
    int status;
};

class SimDosArguments : public ::testing::TestWithParam<DosCase> {};

// Calls the check without parse(), as it works on a tool line that is already split off.
TEST_P(SimDosArguments, RefusesWhatACommandTailCannotCarry) {
    std::ostringstream err;
    EXPECT_EQ(sim::check_dos_arguments(GetParam().tool_arguments, err), GetParam().status);
    // Ties the text to the status in both directions: a refusal must say something, and an
    // accepted line must say nothing.
    EXPECT_EQ(err.str().empty(), GetParam().status == 0) << err.str();
}

// Index 0 is a path on the host and never part of the tail, so it may hold a blank; the arguments
// after it may not, since DOS would see two arguments. An empty one would vanish in the tail. DOS
// keeps the tail in 128 bytes: a length byte, at most 126 characters and a carriage return. A
// blank stands before the argument, so 125 letters make 126 characters and fit, while 126 letters
// make 127 and do not.
const DosCase DOS_CASES[] = {
    {"ImageAndOption", {"/host/MORVI.EXE", "IMAGE.BIN", "2"}, 0},
    {"NoArguments", {"/host/MORVI.EXE"}, 0},
    {"ThreeArguments", {"/host/MORVI.EXE", "A", "B", "C"}, 0},
    {"HostPathWithBlank", {"/host dir/MORVI.EXE", "A"}, 0},
    {"NoExecutable", {}, 64},
    {"Empty", {"/host/MORVI.EXE", ""}, 64},
    {"Blank", {"/host/MORVI.EXE", "A B"}, 64},
    {"Tab", {"/host/MORVI.EXE", "A\tB"}, 64},
    {"CarriageReturn", {"/host/MORVI.EXE", "A\r"}, 64},
    {"TailAtTheLimit", {"/host/MORVI.EXE", std::string(125, 'A')}, 0},
    {"TailTooLong", {"/host/MORVI.EXE", std::string(126, 'A')}, 64},
};

INSTANTIATE_TEST_SUITE_P(Tails, SimDosArguments, ::testing::ValuesIn(DOS_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// Like BadCase, but message is the full line, so these rows also fix the wording.
struct RefusedCase {
    const char *name;
    std::vector<std::string> arguments;
    sim::Program program;
    const char *message; // the line after "PROGRAM: "
};

class SimOptionsRefused : public ::testing::TestWithParam<RefusedCase> {};

// Compares the complete error text, so a second message or a missing hint about --help would fail,
// which the search for a piece in SimOptionsBad would let through.
TEST_P(SimOptionsRefused, ExitsWith64AndSaysWhy) {
    const Parsed parsed = parse(GetParam().arguments, GetParam().program);
    EXPECT_FALSE(parsed.result.run);
    EXPECT_EQ(parsed.result.exit_status, 64);
    EXPECT_EQ(parsed.err,
              std::string(GetParam().program == Program::Vpc ? "vpc: " : "morvi-sim: ") +
                  GetParam().message + "\nRun with --help for more information.\n");
    // A refusal writes to the error stream alone, so output that is sent to a file stays free of
    // it.
    EXPECT_EQ(parsed.out, "");
}

// An option that needs a value must not take the next option for it. In "--trace --screen x.s" the
// parser stops at --trace and does not open a trace file called "--screen"; the separator is no
// value either. An empty value has its own wording, whether it comes as "--trace=" or as an empty
// argument, and a second --fault is checked like the first. The last rows name things that exist
// but are not plain files, or do not exist.
const RefusedCase REFUSED_CASES[] = {
    {"TraceSwallowsNoOption",
     {"--trace", "--screen", "x.s"},
     Program::MorviSim,
     "--trace needs a value"},
    {"TraceBeforeSeparator", {"--trace", "--", "IMG"}, Program::MorviSim, "--trace needs a value"},
    {"TraceAtTheEnd", {"--no-ec", "--trace"}, Program::MorviSim, "--trace needs a value"},
    {"FlashInBeforeFlag",
     {"--flash-in", "--no-ec", "--", "X"},
     Program::MorviSim,
     "--flash-in needs a value"},
    {"FaultBeforeOption", {"--fault", "--ec-pair", "1"}, Program::Vpc, "--fault needs a value"},
    {"DosVersionBeforeFlag",
     {"--dos-version", "--windows"},
     Program::Vpc,
     "--dos-version needs a value"},
    {"ScreenBeforeTrace",
     {"--screen", "--trace", "t"},
     Program::MorviSim,
     "--screen needs a value"},
    {"EqualsFormEmpty",
     {"--trace=", "--", "X"},
     Program::MorviSim,
     "--trace needs a value, not an empty one"},
    {"EqualsFormNumberEmpty",
     {"--flash-size=", "--", "X"},
     Program::Vpc,
     "--flash-size needs a value, not an empty one"},
    {"SecondFaultEmpty",
     {"--fault", "silent:1", "--fault", "", "--", "X"},
     Program::MorviSim,
     "--fault needs a value, not an empty one"},
    {"FlashInDirectory",
     {"--flash-in", "/", "--", "X"},
     Program::MorviSim,
     "--flash-in: \"/\" is a directory"},
    {"FlashInDevice",
     {"--flash-in", "/dev/null", "--", "X"},
     Program::Vpc,
     "--flash-in: \"/dev/null\" is a device, not a file"},
    {"FlashInMissing",
     {"--flash-in", "/nonexistent/flash.bin", "--", "X"},
     Program::MorviSim,
     "--flash-in: \"/nonexistent/flash.bin\" does not exist"},
};

INSTANTIATE_TEST_SUITE_P(Options, SimOptionsRefused, ::testing::ValuesIn(REFUSED_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// Every option that takes a value, with the program that has it.
struct ValueOption {
    // The option with its two dashes. The code that makes the test names skips two characters, so
    // a name without them would lose its first letters.
    const char *name;
    sim::Program program;
};

// An option listed for both programs is tried under each of them. A new option that takes a value
// belongs in this table, as both tests below then cover it without more code.
const ValueOption VALUE_OPTIONS[] = {
    {"--ec-pair", Program::MorviSim},
    {"--flash-size", Program::MorviSim},
    {"--flash-id", Program::MorviSim},
    {"--flash-in", Program::MorviSim},
    {"--flash-out", Program::MorviSim},
    {"--fault", Program::MorviSim},
    {"--ec-latency", Program::MorviSim},
    {"--erase-latency", Program::MorviSim},
    {"--screen-size", Program::MorviSim},
    {"--screen", Program::MorviSim},
    {"--trace", Program::MorviSim},
    {"--stdout", Program::MorviSim},
    {"--pic-masks", Program::MorviSim},
    {"--pic-masks", Program::Vpc},
    {"--dos-version", Program::Vpc},
    {"--typeahead", Program::Vpc},
    {"--pit-reload", Program::Vpc},
    {"--shared-drives", Program::Vpc},
    {"--keys-during-flash", Program::MorviSim},
    {"--keys-during-flash", Program::Vpc},
    {"--smbios", Program::MorviSim},
    {"--smbios", Program::Vpc},
    {"--disk-free", Program::MorviSim},
    {"--disk-free", Program::Vpc},
    {"--smbios-entry", Program::Vpc},
    {"--smbios-table-at", Program::Vpc},
};

// Two tests use this table, so each row is run twice: once with an empty value and once without
// any.
class SimOptionsValue : public ::testing::TestWithParam<ValueOption> {};

TEST_P(SimOptionsValue, AnEmptyValueIsRefused) {
    const std::string name = GetParam().name;
    // The empty string is an argument of its own here, as a shell passes it for "". It must be
    // refused before the option's own check sees it, so the message is the same for a number, a
    // path or a fault.
    const Parsed parsed = parse({name, "", "--", "X"}, GetParam().program);
    EXPECT_FALSE(parsed.result.run);
    EXPECT_EQ(parsed.result.exit_status, 64);
    // The colon in front and the line feed at the end frame the sentence, so it must follow the
    // program's name directly and end its line.
    EXPECT_NE(parsed.err.find(": " + name + " needs a value, not an empty one\n"),
              std::string::npos)
        << parsed.err;
}

TEST_P(SimOptionsValue, AMissingValueIsRefused) {
    const std::string name = GetParam().name;
    // Three ways to leave a value out: at the end of the line, before the separator, and before
    // another option. The first list spells out its type because the compiler cannot deduce one
    // from the nested braces that follow.
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{name}, {name, "--", "X"}, {name, "--no-ec", "X"}}) {
        const Parsed parsed = parse(arguments, GetParam().program);
        EXPECT_FALSE(parsed.result.run);
        EXPECT_EQ(parsed.result.exit_status, 64);
        // The line feed right after "value" matters: without it the message for an empty value,
        // which goes on with a comma, would also match.
        EXPECT_NE(parsed.err.find(": " + name + " needs a value\n"), std::string::npos)
            << parsed.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Options, SimOptionsValue, ::testing::ValuesIn(VALUE_OPTIONS),
                         [](const auto &info) {
                             // Skips the two dashes, then turns the others into underscores, as
                             // GoogleTest allows no dash in a name: "--ec-pair" becomes ec_pair.
                             std::string name = info.param.name + 2;
                             for (char &c : name) {
                                 c = c == '-' ? '_' : c;
                             }
                             // The suffix keeps the names apart where an option is listed for both
                             // programs: "--smbios" gives smbios and smbios_vpc. Equal names in
                             // one suite would stop the test program at its start.
                             return name + (info.param.program == Program::Vpc ? "_vpc" : "");
                         });

// Like temp_path, but gives the folder itself, for the tests that build their own file name and
// must create something there before they parse.
std::string test_folder() {
    return testsupport::fresh_test_folder(MORVI_TEST_TMP);
}

// Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does here,
// so a parser that simply opened the path would hang in this test and not fail. The kind of file
// must be known before a blocking open.
TEST(SimOptionsFlashIn, RefusesAFifoWithoutWaitingForAWriter) {
    const std::string path = test_folder() + "/fifo";
    // An ASSERT, because without the FIFO the parser would report a missing file and the failure
    // below would mislead.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const Parsed parsed = parse({"--flash-in", path, "--", "X"});
    EXPECT_FALSE(parsed.result.run);
    EXPECT_EQ(parsed.result.exit_status, 64);
    EXPECT_EQ(parsed.err, "morvi-sim: --flash-in: \"" + path +
                              "\" is a FIFO, not a file\nRun with --help for more information.\n");
}

TEST(SimOptionsFlashIn, RefusesAnUnreadableFile) {
    // Root may read a file whatever its permission bits say, so the refusal cannot be brought
    // about this way. The next test covers root with another kind of file.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    const std::string path = test_folder() + "/locked.bin";
    std::ofstream(path, std::ios::binary) << "ab";
    // Comes after the write, since without permissions the file could no longer be opened for
    // writing. The file itself still exists and is a plain one, so the refusal must come from the
    // attempt to read it.
    std::filesystem::permissions(path, std::filesystem::perms::none);
    const Parsed parsed = parse({"--flash-in", path, "--", "X"});
    EXPECT_FALSE(parsed.result.run);
    EXPECT_EQ(parsed.result.exit_status, 64);
    // The reason in parentheses is the system's own text for the error, so the user can tell this
    // case from a file that is missing.
    EXPECT_EQ(parsed.err,
              "morvi-sim: --flash-in: \"" + path +
                  "\" cannot be read (Permission denied)\nRun with --help for more information.\n");
}

// Covers the case the test before must skip. The kernel checks the mode of a sysctl for root too,
// so the open fails for every user. To a look at its type the path is a plain file, so only
// opening it shows the fault.
TEST(SimOptionsFlashIn, RefusesAWriteOnlyFileEvenForRoot) {
    const char *path = "/proc/sys/vm/compact_memory"; // a sysctl that nobody may read
    // The entry depends on how the kernel was built and does not exist outside Linux. Without it
    // the message would be "does not exist", so the test is skipped.
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << path << " is not there";
    }
    const Parsed parsed = parse({"--flash-in", path, "--", "X"}, Program::Vpc);
    EXPECT_FALSE(parsed.result.run);
    EXPECT_EQ(parsed.result.exit_status, 64);
    EXPECT_EQ(parsed.err, "vpc: --flash-in: \"" + std::string(path) +
                              "\" cannot be read (Permission denied)\nRun with --help for more "
                              "information.\n");
}

// A file of no bytes is accepted and leaves flash_in empty, which is also the default without
// --flash-in. Both command lines therefore give the same starting flash, and only flash_in_path
// tells them apart.
TEST(SimOptionsFlashIn, AnEmptyFileIsAnAllFFFlash) {
    const std::string path = test_folder() + "/empty.bin";
    // Opening the stream creates the file; nothing is written, and the temporary closes it at the
    // end of the statement.
    std::ofstream(path, std::ios::binary).flush();
    const Parsed parsed = parse({"--flash-in", path, "--", "X"});
    ASSERT_TRUE(parsed.result.run) << parsed.err;
    EXPECT_TRUE(parsed.options.config.flash_in.empty());
}

} // namespace
