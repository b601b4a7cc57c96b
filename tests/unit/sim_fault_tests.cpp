// The text form of --fault: every form, its defaults, and what a bad one is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/fault.h"

namespace {

using sim::FaultKind;

// Runs sim::parse_fault, sim::image_change_offset and sim::image_changes_before over small cases.
// A GoodCase row pairs a text with the Fault it must yield; a BadCase row pairs one with the
// message it must earn, and its test also checks that the caller's Fault survives. ChangeCase rows
// map an image size to the offset of the byte that an image-changes fault touches. The last test
// builds its faults by hand and asks before which pass the image changes. Tests share no state:
// the parsing tests make their own Fault and error string.
struct GoodCase {
    const char *name;
    const char *text;
    sim::Fault expected;
};

class SimFaultParse : public ::testing::TestWithParam<GoodCase> {};

TEST_P(SimFaultParse, FillsKindAndFields) {
    // The number fields start at 99, which no row expects, so a field that parse_fault leaves
    // alone is caught. For "silent:4" the 99 in offset and count must become 0, and the one in
    // pass must become 1.
    sim::Fault fault{FaultKind::KbcStuck, 99, 99, 99, 99};
    std::string error;
    ASSERT_TRUE(sim::parse_fault(GetParam().text, fault, error)) << error;
    const sim::Fault &expected = GetParam().expected;
    EXPECT_EQ(fault.kind, expected.kind);
    EXPECT_EQ(fault.block, expected.block);
    EXPECT_EQ(fault.offset, expected.offset);
    EXPECT_EQ(fault.count, expected.count);
    EXPECT_EQ(fault.pass, expected.pass);
    EXPECT_EQ(error, "");
}

// A number field that the form has no place for must come back as 0, and pass as 1 where the text
// names none: "read-error:6" and "read-error:6:1" give the same Fault. Numbers may be decimal or
// hex, so 0x10 is block 16.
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
    {"ImageChangesFlashPass", "image-changes:2", {FaultKind::ImageChanges, 0, 0, 0, 2}},
    {"ImageChangesFinalPass", "image-changes:0x3", {FaultKind::ImageChanges, 0, 0, 0, 3}},
    {"PowerCut", "power-cut:7", {FaultKind::PowerCut, 7, 0, 0, 1}},
};

// The row's name becomes the end of the test's name, so it must be unique in its table and hold
// only what GoogleTest allows there: letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, SimFaultParse, ::testing::ValuesIn(GOOD_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

struct BadCase {
    const char *name;
    const char *text;
    const char *error;
};

class SimFaultRefuse : public ::testing::TestWithParam<BadCase> {};

TEST_P(SimFaultRefuse, SaysWhy) {
    // Block 7 marks the old value. No row's text names that block, so a parser that stored the
    // block before it met a later error would be caught, as with "read-error:1:4".
    sim::Fault fault{FaultKind::Corrupt, 7};
    std::string error;
    EXPECT_FALSE(sim::parse_fault(GetParam().text, fault, error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(fault.block, 7u) << "a refused fault leaves the old value";
}

// Messages are compared whole, so new wording in the parser must be copied here. A wrong number of
// fields earns "expected" and the form; a field that is there but out of range, or empty as in
// "read-error:1:", earns its name and range first.
const BadCase BAD_CASES[] = {
    {"Unknown", "melt:1",
     "unknown fault (corrupt, silent, stuck-ibf, read-error, write-error, flaky-read, "
     "no-memory, kbc-stuck, ignore-erase, image-changes or power-cut)"},
    {"Empty", "",
     "unknown fault (corrupt, silent, stuck-ibf, read-error, write-error, flaky-read, "
     "no-memory, kbc-stuck, ignore-erase, image-changes or power-cut)"},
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
    // The check before anything is sent reads the image first: nothing can change before it.
    {"ImageChangesCheckPass", "image-changes:1",
     "PASS must be a number from 2 to 3 (image-changes:PASS)"},
    {"ImageChangesPassFour", "image-changes:4",
     "PASS must be a number from 2 to 3 (image-changes:PASS)"},
    {"ImageChangesNoPass", "image-changes", "expected image-changes:PASS"},
    {"PowerCutNoBlock", "power-cut", "expected power-cut:BLOCK"},
    {"PowerCutBlockTooBig", "power-cut:256",
     "BLOCK must be a number from 0 to 255 (power-cut:BLOCK)"},
    {"PowerCutTwoFields", "power-cut:1:2", "expected power-cut:BLOCK"},
};

INSTANTIATE_TEST_SUITE_P(Forms, SimFaultRefuse, ::testing::ValuesIn(BAD_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

struct ChangeCase {
    const char *name;
    uint64_t size;
    uint64_t offset;
};

class SimImageChange : public ::testing::TestWithParam<ChangeCase> {};

// The first byte of the last block, however much of that block the image fills.
TEST_P(SimImageChange, TakesTheFirstByteOfTheLastBlock) {
    EXPECT_EQ(sim::image_change_offset(GetParam().size), GetParam().offset);
}

// Sizes on both sides of a block's edge. A full block of 65536 bytes is still the last block and
// gives 0; one byte more opens a second block, which starts at 65536.
const ChangeCase CHANGE_CASES[] = {
    {"OneByte", 1, 0},
    {"OneBlock", 65536, 0},
    {"OneByteMore", 65537, 65536},
    {"ThreeBlocks", 3 * 65536, 2 * 65536},
    {"WholeFlash", 16777216, 16777216 - 65536},
};

INSTANTIATE_TEST_SUITE_P(Sizes, SimImageChange, ::testing::ValuesIn(CHANGE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SimImageChange, HappensBeforeTheNamedPassesOnly) {
    // The read-error fault stands first and has pass 2, so the function must look at the kind as
    // well as the pass, and must go on past this entry to find the image-changes fault behind it.
    std::vector<sim::Fault> faults(2, sim::Fault{FaultKind::ReadError});
    faults[0].pass = 2;
    EXPECT_FALSE(sim::image_changes_before(faults, 2)) << "a read-error fault changes nothing";
    faults[1] = sim::Fault{FaultKind::ImageChanges};
    faults[1].pass = 3;
    EXPECT_FALSE(sim::image_changes_before(faults, 1));
    EXPECT_FALSE(sim::image_changes_before(faults, 2));
    EXPECT_TRUE(sim::image_changes_before(faults, 3));
}

} // namespace
