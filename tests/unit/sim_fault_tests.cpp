// The text form of --fault: every form, its defaults, and what a bad one is told.
#include <gtest/gtest.h>

#include <string>

#include "sim/fault.h"

namespace {

using sim::FaultKind;

// Runs the --fault parser over two tables, one of texts it must accept and one of texts it must
// refuse. The parser answers by its return value and fills a Fault and an error string through
// references, so the tests preset the Fault to notice what was and was not written. An accepted
// text is compared in all five fields, defaults included; a refused one by its exact message and
// an untouched block.
struct GoodCase {
    const char *name;
    const char *text;
    sim::Fault expected;
};

class SimFaultParse : public ::testing::TestWithParam<GoodCase> {};

TEST_P(SimFaultParse, FillsKindAndFields) {
    // No row expects 99, so a field the parser fails to set shows up as a mismatch instead of
    // passing by luck.
    sim::Fault fault{FaultKind::KbcStuck, 99, 99, 99, 99};
    std::string error;
    // An assert, because the fields say nothing once the text has been refused.
    ASSERT_TRUE(sim::parse_fault(GetParam().text, fault, error)) << error;
    const sim::Fault &expected = GetParam().expected;
    EXPECT_EQ(fault.kind, expected.kind);
    EXPECT_EQ(fault.block, expected.block);
    EXPECT_EQ(fault.offset, expected.offset);
    EXPECT_EQ(fault.count, expected.count);
    EXPECT_EQ(fault.pass, expected.pass);
    EXPECT_EQ(error, "");
}

// The expected values are kind, block, offset, count and pass. Fields a form does not have must
// come out as 0, but pass as 1, even for kinds that take no PASS. The number in no-memory:4 and
// kbc-stuck:1 is a count, not a block.
const GoodCase GOOD_CASES[] = {
    {"Corrupt", "corrupt:2:1234:3", {FaultKind::Corrupt, 2, 1234, 3, 1}},
    {"CorruptHex", "corrupt:0x10:0xFFFF:1", {FaultKind::Corrupt, 16, 65535, 1, 1}},
    {"SilentBlock", "silent:4", {FaultKind::Silent, 4, 0, 0, 1}},
    {"SilentFromId", "silent:id", {FaultKind::SilentFromId, 0, 0, 0, 1}},
    {"StuckIbf", "stuck-ibf:255", {FaultKind::StuckIbf, 255, 0, 0, 1}},
    {"ReadErrorFirstPassByDefault", "read-error:6", {FaultKind::ReadError, 6, 0, 0, 1}},
    {"ReadErrorPassOne", "read-error:6:1", {FaultKind::ReadError, 6, 0, 0, 1}},
    {"ReadErrorPassTwo", "read-error:0:2", {FaultKind::ReadError, 0, 0, 0, 2}},
    {"ReadErrorPassThree", "read-error:0:3", {FaultKind::ReadError, 0, 0, 0, 3}},
    {"WriteError", "write-error:3", {FaultKind::WriteError, 3, 0, 0, 1}},
    {"FlakyRead", "flaky-read:1:9", {FaultKind::FlakyRead, 1, 0, 9, 1}},
    {"NoMemory", "no-memory:4", {FaultKind::NoMemory, 0, 0, 4, 1}},
    {"KbcStuck", "kbc-stuck:1", {FaultKind::KbcStuck, 0, 0, 1, 1}},
    {"IgnoreErase", "ignore-erase:2", {FaultKind::IgnoreErase, 2, 0, 0, 1}},
};

// The row's name becomes the test's name, so it must be unique in its table and hold no hyphen or
// colon.
INSTANTIATE_TEST_SUITE_P(Forms, SimFaultParse, ::testing::ValuesIn(GOOD_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

struct BadCase {
    const char *name;
    const char *text;
    const char *error;
};

class SimFaultRefuse : public ::testing::TestWithParam<BadCase> {};

TEST_P(SimFaultRefuse, SaysWhy) {
    // Block 7 is the mark checked at the end; a parser that wrote its fields before it had checked
    // them all would overwrite it.
    sim::Fault fault{FaultKind::Corrupt, 7};
    std::string error;
    EXPECT_FALSE(sim::parse_fault(GetParam().text, fault, error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(fault.block, 7u) << "a refused fault leaves the old value";
}

// Two kinds of message: a wrong number of fields gets "expected ...", a field out of range gets
// its range and the form. The number is checked first, so silent:id:1 is told the form. An empty
// last field still counts as a field, so read-error:1: is told the range of PASS. The word id is
// case-sensitive: ID is tried as a block number and fails.
const BadCase BAD_CASES[] = {
    {"Unknown", "melt:1",
     "unknown fault (corrupt, silent, stuck-ibf, read-error, write-error, flaky-read, "
     "no-memory, kbc-stuck or ignore-erase)"},
    {"Empty", "",
     "unknown fault (corrupt, silent, stuck-ibf, read-error, write-error, flaky-read, "
     "no-memory, kbc-stuck or ignore-erase)"},
    {"SilentWord", "silent:ID", "BLOCK must be a number from 0 to 255 (silent:BLOCK or silent:id)"},
    {"SilentIdWithMore", "silent:id:1", "expected silent:BLOCK or silent:id"},
    {"SilentNoField", "silent", "expected silent:BLOCK or silent:id"},
    {"ReadErrorPassZero", "read-error:1:0",
     "PASS must be a number from 1 to 3 (read-error:BLOCK[:PASS])"},
    {"ReadErrorPassFour", "read-error:1:4",
     "PASS must be a number from 1 to 3 (read-error:BLOCK[:PASS])"},
    {"ReadErrorPassEmpty",
     "read-error:1:", "PASS must be a number from 1 to 3 (read-error:BLOCK[:PASS])"},
    {"ReadErrorTooMany", "read-error:1:2:3", "expected read-error:BLOCK[:PASS]"},
    {"WriteErrorNoBlock", "write-error", "expected write-error:BLOCK or write-error:log"},
    {"WriteErrorBlockTooBig", "write-error:256",
     "BLOCK must be a number from 0 to 255 (write-error:BLOCK or write-error:log)"},
    {"FlakyReadNoCount", "flaky-read:1", "expected flaky-read:BLOCK:N"},
    {"FlakyReadZero", "flaky-read:1:0",
     "N must be a number from 1 to 4294967295 (flaky-read:BLOCK:N)"},
    {"CorruptShort", "corrupt:1:2", "expected corrupt:BLOCK:OFFSET:COUNT"},
    {"IgnoreEraseNoBlock", "ignore-erase", "expected ignore-erase:BLOCK"},
};

INSTANTIATE_TEST_SUITE_P(Forms, SimFaultRefuse, ::testing::ValuesIn(BAD_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
