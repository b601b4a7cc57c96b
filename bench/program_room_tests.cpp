// The room report reads the DOS build's linker map: a small map shows how each figure is taken,
// and the real map must still name what the report reads.
#include "bench/program_room.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

// The shape ld.lld -Map gives: an alignment line, a symbol set to "." in the code, script
// assignments at the location counter (not at their value), and the data segment from 0.
const char *const SMALL_MAP =
    "     VMA      LMA     Size Align Out     In      Symbol\n"
    "       0        0        0     1 STACK_SIZE = 8192\n"
    "       0       20     1005    16 .text\n"
    "       0       20       74     1         startup.S.obj:(.text.start)\n"
    "    1005     1025        b     1         . = ALIGN ( PARAGRAPH_SIZE )\n"
    "    1010     1030        0     1         __code_end = .\n"
    "       0     1030      100     4 .rodata\n"
    "     100     1130        a     1 .data\n"
    "     10c     113c      200     4 .bss\n"
    "     30c     133c        4     1 . = ALIGN ( PARAGRAPH_SIZE )\n"
    "     310     1340        0     1 __stack_bottom = .\n"
    "     310     1340     2000     1 . += STACK_SIZE\n"
    "    2310     3340        0     1 __stack_top = .\n"
    "    2310     3340        0     1 __data_end = .\n"
    "    2310     3340        0     1 __code_paragraphs = ABSOLUTE ( __code_end ) / 16\n";

TEST(ProgramRoom, EachSegmentIsMeasuredFromItsOwnSymbols) {
    const bench::ProgramRoom room = bench::program_room(bench::LinkerMap(SMALL_MAP));
    ASSERT_TRUE(room.measured) << room.why;
    EXPECT_EQ(room.code, 0x1010u);
    EXPECT_EQ(room.rodata, 0x100u);
    EXPECT_EQ(room.data, 0xAu);
    EXPECT_EQ(room.bss, 0x200u);
    EXPECT_EQ(room.stack, 0x2000u);
    EXPECT_EQ(room.data_segment, 0x2310u);
}

TEST(ProgramRoom, TheReportGivesEachSegmentsFreeBytes) {
    std::ostringstream out;
    bench::write_room_section(out, bench::program_room(bench::LinkerMap(SMALL_MAP)));
    EXPECT_NE(out.str().find("| code (CS) | code | 4,112 | 57,344 | 53,232 | 61,424 |"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("| data (DS = SS = ES) | read-only data 256, data 10, BSS 512, "
                             "stack 8,192 | 8,976 | 57,344 | 48,368 | 56,560 |"),
              std::string::npos)
        << out.str();
}

TEST(ProgramRoom, AMapWithoutTheSegmentsEndsIsNotMeasured) {
    const bench::ProgramRoom room = bench::program_room(
        bench::LinkerMap("     VMA      LMA     Size Align Out     In      Symbol\n"
                         "       0       20     1005    16 .text\n"));
    EXPECT_FALSE(room.measured);
}

TEST(ProgramRoom, TheShippedProgramKeepsBothSegmentsWithinTheirBudgets) {
    const bench::ProgramRoom room = bench::program_room(bench::LinkerMap::read(MORVI_BENCH_MAP));
    ASSERT_TRUE(room.measured) << room.why;
    EXPECT_LE(room.code, bench::SEGMENT_BUDGET);
    EXPECT_LE(room.data_segment, bench::SEGMENT_BUDGET);
    EXPECT_EQ(room.stack, 8192u);
}

} // namespace
