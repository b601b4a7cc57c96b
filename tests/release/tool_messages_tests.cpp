/*
 * Checks the three steps behind the comparison of the manual with the tool: picking messages out
 * of source text, gathering them from the real source tree, and matching a manual line against a
 * message format. The first and last tests feed in small made-up texts, so they pin the rules
 * alone. The middle one reads the tree at MORVI_SOURCE_DIR and so depends on the wording of
 * messages kept there.
 */
#include "tool_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(ToolMessages, FoundInCAndAssemblySources) {
    // The "Input Filename" string has none of the known beginnings and must be skipped. The texts
    // end in both \n and \r\n, and both endings must go.
    std::string source = "const char A[] = \"ERROR!! File %s read error.\\n\";\n"
                         "const char B[] = \"Input Filename: %s\\n\";\n"
                         "    .ascii \"ERROR!! MORVI.EXE needs a 386 or later processor.\\r\\n\"\n"
                         "const char C[] = \"WARNING: %lu bytes left.\\n\";\n"
                         "const char D[] = \"EC rom flash ok.\\n\";\n";
    EXPECT_EQ(messages_in_source(source),
              (std::vector<std::string>{"ERROR!! File %s read error.",
                                        "ERROR!! MORVI.EXE needs a 386 or later processor.",
                                        "WARNING: %lu bytes left.", "EC rom flash ok."}));
}

TEST(ToolMessages, IncludeTheDecidedOnesAndTheSourcesOnce) {
    std::vector<std::string> formats = tool_message_formats(MORVI_SOURCE_DIR);
    for (const char *format : {"ERROR!! MORVI.EXE cannot run under Windows.",
                               "ERROR!! Block %X verify failed.", "ERROR!! Not enough memory."}) {
        // A count of 0 is a lost message, 2 a duplicate that was not merged.
        EXPECT_EQ(std::count(formats.begin(), formats.end(), format), 1) << format;
    }
}

struct LineCase {
    const char *line;
    const char *format;
    bool shown;
};

// "1a" fails because %X takes upper case only, and "EC BIN" because %s stops at a blank. The last
// two cases pin the end of the line: nothing may follow the format, and its full stop matches only
// a full stop.
const LineCase LINE_CASES[] = {
    {"  ERROR!! Block 1A verify failed.", "ERROR!! Block %X verify failed.", true},
    {"ERROR!! Block 1a verify failed.", "ERROR!! Block %X verify failed.", false},
    {"  ERROR!! Block verify failed.", "ERROR!! Block %X verify failed.", false},
    {"  ERROR!! File EC.BIN does not exist.", "ERROR!! File %s does not exist.", true},
    {"  ERROR!! File EC BIN does not exist.", "ERROR!! File %s does not exist.", false},
    {"  ERROR!! Port 0x66 0x62 does not open.", "ERROR!! Port 0x%X 0x%X does not open.", true},
    {"  WARNING: 16384 bytes at the end.", "WARNING: %lu bytes at the end.", true},
    {"  WARNING: many bytes at the end.", "WARNING: %lu bytes at the end.", false},
    {"  ERROR!! Port 60/64 does not open.", "ERROR!! Port 60/64 does not open.", true},
    {"  ERROR!! Port 60/64 does not open. Really.", "ERROR!! Port 60/64 does not open.", false},
    {"  ERROR!! Port 60/64 does not openX", "ERROR!! Port 60/64 does not open.", false},
};

TEST(ToolMessages, ManualLineShowsAFormatWithExamples) {
    for (const LineCase &c : LINE_CASES) {
        EXPECT_EQ(line_shows_format(c.line, c.format), c.shown) << c.line << " / " << c.format;
    }
}

} // namespace
