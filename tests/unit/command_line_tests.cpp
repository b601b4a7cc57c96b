// The command line: which form a run takes, what it names, and which line a mistake gets.
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One parse together with the strings its pointers need. texts is shared, so a copied Parsed still
// points at the same living strings; a plain vector would be duplicated by the copy and line would
// go on pointing into the first one.
struct Parsed {
    CommandLineCheck check;
    std::string culprit; // "" when none
    CommandLine line;    // points into texts
    std::shared_ptr<std::vector<std::string>> texts;
};

// Builds an argument vector as main would get it, the program name first, and runs
// read_command_line on it. Tests that say nothing about the rule get the slash one.
Parsed parse(const std::vector<std::string> &arguments, SwitchRule rule = SWITCH_BY_SLASH) {
    Parsed parsed{};
    parsed.texts = std::make_shared<std::vector<std::string>>(1, "MORVI.EXE");
    parsed.texts->insert(parsed.texts->end(), arguments.begin(), arguments.end());
    // Pointers are taken only after the last insertion into texts, because a vector that grows may
    // move its strings. argv gets no null pointer at its end, unlike main's, so the count is its
    // only bound.
    std::vector<char *> argv;
    for (std::string &text : *parsed.texts) {
        argv.push_back(text.data());
    }
    // Null beforehand, so a parse that names no culprit can be told from one that does and comes
    // out as "".
    const char *culprit = nullptr;
    parsed.check =
        read_command_line(static_cast<int>(argv.size()), argv.data(), rule, &parsed.line, &culprit);
    parsed.culprit = culprit != nullptr ? culprit : "";
    return parsed;
}

// Lets null pointers be compared as text and keeps null apart from empty: {"IMAGE.BIN", ""}
// expects the option "", while {"IMAGE.BIN"} alone expects "(null)".
std::string text_or_null(const char *text) {
    return text != nullptr ? text : "(null)";
}

// Arguments and the fields they should give. A null pointer here means that the field itself must
// be null, not that it goes unchecked.
struct FormCase {
    std::vector<std::string> arguments;
    Form form;
    const char *image;
    const char *option;
    const char *backup;
    bool changed_only;
    const char *read;
    uint32_t size;
};

// Each row runs under both switch rules, so a row belongs here only if both read it alike.
// "/B:A:B" gives the backup name "A:B", so the name starts after the first colon and may hold
// another. The sizes are in bytes: 64K is 64 * 1024 = 65536 and 2m is 2 * 1048576 = 2097152.
const FormCase FORM_CASES[] = {
    {{"IMAGE.BIN"}, FORM_FLASH, "IMAGE.BIN", nullptr, nullptr, false, nullptr, 0},
    {{"IMAGE.BIN", "2"}, FORM_FLASH, "IMAGE.BIN", "2", nullptr, false, nullptr, 0},
    {{"IMAGE.BIN", ""}, FORM_FLASH, "IMAGE.BIN", "", nullptr, false, nullptr, 0},
    {{"IMAGE.BIN", "/B:OLD.BIN"}, FORM_FLASH, "IMAGE.BIN", nullptr, "OLD.BIN", false, nullptr, 0},
    {{"/b:old.bin", "IMAGE.BIN", "1"}, FORM_FLASH, "IMAGE.BIN", "1", "old.bin", false, nullptr, 0},
    {{"IMAGE.BIN", "/c"}, FORM_FLASH, "IMAGE.BIN", nullptr, nullptr, true, nullptr, 0},
    {{"IMAGE.BIN", "/C", "1", "/B:A:B"}, FORM_FLASH, "IMAGE.BIN", "1", "A:B", true, nullptr, 0},
    {{"IMAGE.BIN", "/V"}, FORM_VERIFY, "IMAGE.BIN", nullptr, nullptr, false, nullptr, 0},
    {{"/v", "IMAGE.BIN", "2"}, FORM_VERIFY, "IMAGE.BIN", "2", nullptr, false, nullptr, 0},
    {{"/R:EC.BIN", "/S:64K"}, FORM_READ, nullptr, nullptr, nullptr, false, "EC.BIN", 65536},
    {{"/s:2m", "1", "/r:ec.bin"}, FORM_READ, nullptr, "1", nullptr, false, "ec.bin", 2097152},
    {{"/I"}, FORM_IDENTIFY, nullptr, nullptr, nullptr, false, nullptr, 0},
    {{"2", "/i"}, FORM_IDENTIFY, nullptr, "2", nullptr, false, nullptr, 0},
    {{"/?"}, FORM_HELP, nullptr, nullptr, nullptr, false, nullptr, 0},
};

TEST(CommandLine, SwitchesChooseTheFormAndPositionalArgumentsKeepTheirMeaning) {
    for (const FormCase &c : FORM_CASES) {
        for (SwitchRule rule : {SWITCH_BY_SLASH, SWITCH_BY_FORM}) {
            // The rule is part of the trace, since the same arguments run twice; the brackets make
            // an empty argument visible as [].
            std::string shown = rule == SWITCH_BY_SLASH ? "DOS " : "host ";
            for (const std::string &argument : c.arguments) {
                shown += "[" + argument + "]";
            }
            SCOPED_TRACE(shown);
            const Parsed parsed = parse(c.arguments, rule);
            // An assertion, because the fields below say nothing about a line that was refused; it
            // ends the whole test, not just this row.
            ASSERT_EQ(parsed.check, COMMAND_LINE_OK);
            EXPECT_EQ(parsed.line.form, c.form);
            EXPECT_EQ(text_or_null(parsed.line.image_name), text_or_null(c.image));
            EXPECT_EQ(text_or_null(parsed.line.option_text), text_or_null(c.option));
            EXPECT_EQ(text_or_null(parsed.line.backup_name), text_or_null(c.backup));
            EXPECT_EQ(parsed.line.changed_only, c.changed_only);
            EXPECT_EQ(text_or_null(parsed.line.read_name), text_or_null(c.read));
            EXPECT_EQ(parsed.line.read_size, c.size);
        }
    }
}

// culprit is the text the mistake is pinned on: the whole argument for a bad switch, only the part
// after "/S:" for a bad size, and "" where no single argument is to blame.
struct ErrorCase {
    std::vector<std::string> arguments;
    CommandLineCheck check;
    const char *culprit;
};

// These rows run under the slash rule. Where a line holds two mistakes, the row also fixes which
// one is reported: {"A", "/X", "B", "C"} has too many names but gets the bad switch, and {"/R:F",
// "1", "2"} has one argument too many but gets the missing size.
const ErrorCase ERROR_CASES[] = {
    // The count rule of each form.
    {{}, COMMAND_LINE_USAGE, ""},
    {{"A", "1", "X"}, COMMAND_LINE_USAGE, ""},
    {{"/V"}, COMMAND_LINE_USAGE, ""},
    {{"/C", "/B:OLD.BIN"}, COMMAND_LINE_USAGE, ""},
    {{"A", "1", "X", "/B:OLD.BIN"}, COMMAND_LINE_USAGE, ""},
    {{"/I", "1", "2"}, COMMAND_LINE_USAGE, ""},
    {{"/R:F", "/S:64K", "IMAGE.BIN", "1"}, COMMAND_LINE_USAGE, ""},
    {{"/?", "IMAGE.BIN"}, COMMAND_LINE_USAGE, ""},
    // Unknown or malformed, named as typed.
    {{"A", "/X"}, COMMAND_LINE_BAD_SWITCH, "/X"},
    {{"A", "/"}, COMMAND_LINE_BAD_SWITCH, "/"},
    {{"A", "/B"}, COMMAND_LINE_BAD_SWITCH, "/B"},
    {{"A", "/b:"}, COMMAND_LINE_BAD_SWITCH, "/b:"},
    {{"A", "/BOLD.BIN"}, COMMAND_LINE_BAD_SWITCH, "/BOLD.BIN"},
    {{"A", "/C:1"}, COMMAND_LINE_BAD_SWITCH, "/C:1"},
    {{"A", "/VV"}, COMMAND_LINE_BAD_SWITCH, "/VV"},
    {{"/dev/zero"}, COMMAND_LINE_BAD_SWITCH, "/dev/zero"},
    {{"/??"}, COMMAND_LINE_BAD_SWITCH, "/??"},
    // Repeated, in either case.
    {{"A", "/C", "/c"}, COMMAND_LINE_BAD_SWITCH, "/c"},
    {{"A", "/B:X", "/B:Y"}, COMMAND_LINE_BAD_SWITCH, "/B:Y"},
    // Not allowed with a switch before it; the first switch that does not fit is named.
    {{"A", "/V", "/C"}, COMMAND_LINE_BAD_SWITCH, "/C"},
    {{"A", "/B:X", "/V"}, COMMAND_LINE_BAD_SWITCH, "/V"},
    {{"/I", "/R:F", "/S:64K"}, COMMAND_LINE_BAD_SWITCH, "/R:F"},
    {{"/R:F", "/S:64K", "/B:X"}, COMMAND_LINE_BAD_SWITCH, "/B:X"},
    {{"/?", "/I"}, COMMAND_LINE_BAD_SWITCH, "/I"},
    {{"/I", "/?"}, COMMAND_LINE_BAD_SWITCH, "/?"},
    {{"/L:MORVI.LOG", "/?"}, COMMAND_LINE_BAD_SWITCH, "/?"},
    {{"/?", "/l:MORVI.LOG"}, COMMAND_LINE_BAD_SWITCH, "/l:MORVI.LOG"},
    {{"A", "/L"}, COMMAND_LINE_BAD_SWITCH, "/L"},
    {{"A", "/L:X", "/l:Y"}, COMMAND_LINE_BAD_SWITCH, "/l:Y"},
    {{"A", "/S:64K"}, COMMAND_LINE_BAD_SWITCH, "/S:64K"},
    {{"A", "/X", "B", "C"}, COMMAND_LINE_BAD_SWITCH, "/X"},
    // /R and its size.
    {{"/R:F"}, COMMAND_LINE_READ_NEEDS_SIZE, ""},
    {{"/R:F", "1", "2"}, COMMAND_LINE_READ_NEEDS_SIZE, ""},
    {{"/R:F", "/S:100K"}, COMMAND_LINE_BAD_SIZE, "100K"},
    {{"/R:F", "/S:0"}, COMMAND_LINE_BAD_SIZE, "0"},
};

// /L joins every form but the help and leaves the form as it was.
TEST(CommandLine, TheLogJoinsEveryFormButTheHelp) {
    // The rows put /L before, between and after the other arguments. That the help refuses it is
    // checked in ERROR_CASES, in both orders of "/?" and "/L:".
    const struct {
        std::vector<std::string> arguments;
        Form form;
    } cases[] = {
        {{"IMAGE.BIN", "/L:A:\\UNIT.LOG"}, FORM_FLASH},
        {{"/l:A:\\UNIT.LOG", "IMAGE.BIN", "/B:OLD.BIN", "/C"}, FORM_FLASH},
        {{"IMAGE.BIN", "/V", "/L:A:\\UNIT.LOG"}, FORM_VERIFY},
        {{"/R:F", "/L:A:\\UNIT.LOG", "/S:64K"}, FORM_READ},
        {{"/L:A:\\UNIT.LOG", "/I", "1"}, FORM_IDENTIFY},
    };
    for (const auto &c : cases) {
        const Parsed parsed = parse(c.arguments);
        ASSERT_EQ(parsed.check, COMMAND_LINE_OK) << parsed.culprit;
        EXPECT_EQ(parsed.line.form, c.form);
        // The name has a colon of its own after the drive letter, so this also fails if the
        // argument is split at its last colon.
        EXPECT_EQ(text_or_null(parsed.line.log_name), "A:\\UNIT.LOG");
    }
    // The temporary Parsed lives until the end of this expression, so its strings are still there
    // when text_or_null copies the name.
    EXPECT_EQ(text_or_null(parse({"IMAGE.BIN"}).line.log_name), "(null)");
}

TEST(CommandLine, AMistakeGetsItsLineNamingWhatWasTyped) {
    for (const ErrorCase &c : ERROR_CASES) {
        std::string shown;
        for (const std::string &argument : c.arguments) {
            shown += "[" + argument + "]";
        }
        SCOPED_TRACE(shown);
        const Parsed parsed = parse(c.arguments);
        // Expectations and not assertions, so one wrong row does not hide the rows after it.
        EXPECT_EQ(parsed.check, c.check);
        EXPECT_EQ(parsed.culprit, c.culprit);
    }
}

// image and option are compared only when check is COMMAND_LINE_OK; the rows with a mistake leave
// them null.
struct HostCase {
    std::vector<std::string> arguments;
    CommandLineCheck check;
    const char *culprit;
    const char *image;
    const char *option;
};

// On the host only a switch's form is a switch; every other "/" argument is a path, and the
// mistakes left are the repeated and the ill-combined switches.
const HostCase HOST_CASES[] = {
    {{"/home/me/EC.BIN"}, COMMAND_LINE_OK, "", "/home/me/EC.BIN", nullptr},
    {{"/dev/zero"}, COMMAND_LINE_OK, "", "/dev/zero", nullptr},
    {{"/X"}, COMMAND_LINE_OK, "", "/X", nullptr},
    {{"/"}, COMMAND_LINE_OK, "", "/", nullptr},
    {{"/VV", "1"}, COMMAND_LINE_OK, "", "/VV", "1"},
    {{"/C:1"}, COMMAND_LINE_OK, "", "/C:1", nullptr},
    {{"/bin/ec.bin", "/b:old.bin"}, COMMAND_LINE_OK, "", "/bin/ec.bin", nullptr},
    {{"A", "/B"}, COMMAND_LINE_OK, "", "A", "/B"},
    {{"A", "/b:"}, COMMAND_LINE_OK, "", "A", "/b:"},
    {{"A", "/X", "B"}, COMMAND_LINE_USAGE, "", nullptr, nullptr},
    {{"A", "/C", "/c"}, COMMAND_LINE_BAD_SWITCH, "/c", nullptr, nullptr},
    {{"A", "/V", "/C"}, COMMAND_LINE_BAD_SWITCH, "/C", nullptr, nullptr},
    {{"/?", "/I"}, COMMAND_LINE_BAD_SWITCH, "/I", nullptr, nullptr},
};

// The rule passed to parse is what separates these rows from ERROR_CASES: "/dev/zero" is a bad
// switch there and an image name here. "/B" and "/b:" carry no file name, so they lack the
// switch's form and become the option text. In {"A", "/X", "B"} the "/X" counts as a positional
// argument too, which makes three where a flash takes two at most.
TEST(CommandLine, OnTheHostOnlyASwitchsFormIsASwitch) {
    for (const HostCase &c : HOST_CASES) {
        std::string shown;
        for (const std::string &argument : c.arguments) {
            shown += "[" + argument + "]";
        }
        SCOPED_TRACE(shown);
        const Parsed parsed = parse(c.arguments, SWITCH_BY_FORM);
        EXPECT_EQ(parsed.check, c.check);
        EXPECT_EQ(parsed.culprit, c.culprit);
        if (c.check == COMMAND_LINE_OK) {
            // One form fits all the accepted rows, since none of them holds a switch that would
            // choose another.
            EXPECT_EQ(parsed.line.form, FORM_FLASH);
            EXPECT_EQ(text_or_null(parsed.line.image_name), text_or_null(c.image));
            EXPECT_EQ(text_or_null(parsed.line.option_text), text_or_null(c.option));
        }
    }
}

// A size as typed, without its "/S:"; bytes is 0 in the rows that are refused.
struct SizeCase {
    const char *text;
    bool valid;
    uint32_t bytes;
};

// The limits stand next to their neighbours: 65536 passes while 65535 and 65537 fail, and 96K
// fails because it lies between one and two steps of 64K. 16448K is the same number as 16842752,
// one step above 16M. 4294967296 is 2^32, which 32 bits would hold as 0. Leading zeros are
// accepted; signs, blanks, hexadecimal and a second letter are not.
const SizeCase SIZE_CASES[] = {
    {"65536", true, 65536},
    {"64K", true, 65536},
    {"64k", true, 65536},
    {"128K", true, 131072},
    {"1M", true, 1048576},
    {"16M", true, 16777216},
    {"16m", true, 16777216},
    {"16384K", true, 16777216},
    {"16777216", true, 16777216},
    {"0064K", true, 65536},
    {"196608", true, 196608},
    {"65535", false, 0},
    {"65537", false, 0},
    {"32K", false, 0},
    {"96K", false, 0},
    {"0", false, 0},
    {"0K", false, 0},
    {"17M", false, 0},
    {"16777217", false, 0},
    {"16842752", false, 0}, // 16M + 64K
    {"16448K", false, 0},
    {"4294967296", false, 0},
    {"4096M", false, 0}, // 2^32: no wrap to 0
    {"", false, 0},
    {"K", false, 0},
    {"64KB", false, 0},
    {"64 K", false, 0},
    {" 64K", false, 0},
    {"+64K", false, 0},
    {"-64K", false, 0},
    {"1G", false, 0},
    {"0x10000", false, 0},
};

TEST(CommandLine, SizeIsAMultipleOf64KFrom64KTo16M) {
    for (const SizeCase &c : SIZE_CASES) {
        SCOPED_TRACE(std::string("size \"") + c.text + "\"");
        // Zero beforehand and expected to be zero after a refusal, so a partial value stored
        // before the text is refused shows up as a failure.
        uint32_t bytes = 0;
        EXPECT_EQ(size_text_value(c.text, &bytes), c.valid);
        EXPECT_EQ(bytes, c.bytes);
    }
}

} // namespace
