// Names as the rig's DOS resolves them: INT 21h AH=60h (truename) and AX=4300h (attributes, a
// folder told from a file).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "tests/support/test_folder.h"
#include "tests/vpc/rig_folder.h"
#include "tests/vpc/rig_harness.h"

namespace {

using vpctest::run_program;
using vpctest::words;

// The size of the name buffer that NAMES.EXE writes out whole in its "t" mode, after the two words
// for carry and AX.
constexpr size_t BUFFER_BYTES = 128;
// The filler expected in each buffer byte that the call did not write, so a stray write past the
// name's end fails the comparison.
constexpr char UNTOUCHED = 0x5A;

struct TruenameCase {
    const char *name;
    const char *given;
    uint16_t carry;
    uint16_t ax;
    std::string canonical; // "" on an error: the buffer is left as it was
};

// googletest finds this overload by argument-dependent lookup and prints the case's name in place
// of a dump of the struct's bytes.
void PrintTo(const TruenameCase &c, std::ostream *out) {
    *out << c.name;
}

// The names become test names, so they must be unique and hold only letters, digits and
// underscores. In dots_resolved each "." drops out and ".." removes X, which leaves C:\SUB\EC.BIN;
// up_past_the_root has no folder to remove and fails with error 3.
const TruenameCase TRUENAME_CASES[] = {
    {"plain", "ec.bin", 0, 0x0000, "C:\\EC.BIN"},
    {"drive_and_root", "a:\\x\\y.bin", 0, 0x0000, "A:\\X\\Y.BIN"},
    {"drive_without_folder", "B:ec.bin", 0, 0x0000, "B:\\EC.BIN"},
    {"dots_resolved", ".\\SUB\\.\\X\\..\\Ec.Bin", 0, 0x0000, "C:\\SUB\\EC.BIN"},
    {"forward_slashes", "a/b/c.d", 0, 0x0000, "C:\\A\\B\\C.D"},
    {"cut_to_8_3", "LONGFILENAME.TEXT", 0, 0x0000, "C:\\LONGFILE.TEX"},
    {"star_spread", "d*.*", 0, 0x0000, "C:\\D???????.???"},
    {"folder_named_with_its_separator", "C:\\LOGS\\", 0, 0x0000, "C:\\LOGS"},
    {"the_root", "C:\\", 0, 0x0000, "C:\\"},
    {"the_current_folder", ".", 0, 0x0000, "C:\\"},
    // DOS 6.1 and 6.2 give AH=3Ah after a device's name.
    {"device", "con", 0, 0x3A00, "C:/CON"},
    {"device_with_extension_and_drive", "a:nul.txt", 0, 0x3A00, "A:/NUL.TXT"},
    {"device_in_dev", "\\dev\\prn", 0, 0x3A00, "C:/PRN"},
    {"device_in_a_folder_is_a_name", "C:\\X\\NUL", 0, 0x0000, "C:\\X\\NUL"},
    {"device_in_the_root_is_a_name", "\\com1", 0, 0x0000, "C:\\COM1"},
    {"up_past_the_root", "..\\x.bin", 1, 0x0003, ""},
    {"drive_the_rig_lacks", "D:x.bin", 1, 0x0003, ""},
    {"drive_alone", "C:", 1, 0x0002, ""},
    {"double_separator", "a\\\\b", 1, 0x0003, ""},
    {"two_extensions", "a.b.c", 1, 0x0002, ""},
    {"no_name_before_the_dot", "x\\.bin", 1, 0x0002, ""},
    {"forbidden_character", "a+b.bin", 1, 0x0002, ""},
};

// Needs no folder of its own: the cases are resolved as text, and the test creates none of the
// files they name.
class Truename : public ::testing::TestWithParam<TruenameCase> {};

TEST_P(Truename, GivesTheCanonicalNameAsDosDoes) {
    const TruenameCase &c = GetParam();
    const auto run = run_program("NAMES.EXE", {"t", c.given});
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    // Stops the test here on short output, since the substr calls below rely on the four bytes of
    // words and the full buffer.
    ASSERT_EQ(run.out.size(), 4 + BUFFER_BYTES);
    EXPECT_EQ(words(run.out.substr(0, 4)), (std::vector<uint16_t>{c.carry, c.ax}));
    // Starts from an untouched buffer, which is the whole expectation for the error cases.
    std::string expected(BUFFER_BYTES, UNTOUCHED);
    if (!c.canonical.empty()) {
        // The terminator counts as a written byte: C:\EC.BIN has 9 characters, so 10 bytes are
        // replaced by 10 and the other 118 stay 5Ah. The char '\0' is appended because a "\0"
        // literal would add nothing.
        expected.replace(0, c.canonical.size() + 1, c.canonical + '\0');
    }
    EXPECT_EQ(run.out.substr(4), expected);
}

INSTANTIATE_TEST_SUITE_P(Names, Truename, ::testing::ValuesIn(TRUENAME_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// A plain TEST can share the name Truename because the parameterized suite is registered as
// Names/Truename, so the two fixtures do not clash.
TEST(Truename, TakesTheDefaultDriveAndAPairedLetter) {
    vpc::RigSettings settings;
    settings.default_drive = 'A';
    // Pairing E with A makes "e:" a drive the rig accepts, and the result keeps the letter given
    // instead of turning it into A.
    settings.shared_drives = "AE";
    for (const auto &[given, canonical] : std::vector<std::pair<std::string, std::string>>{
             {"x.bin", "A:\\X.BIN"}, {"e:x.bin", "E:\\X.BIN"}, {"aux", "A:/AUX"}}) {
        SCOPED_TRACE(given);
        const auto run = run_program("NAMES.EXE", {"t", given}, {}, true, settings);
        ASSERT_EQ(run.status, 0) << run.rig->fault_message();
        // Including the terminator in the comparison makes a longer name fail too; the rest of the
        // buffer is not checked here.
        EXPECT_EQ(run.out.substr(4, canonical.size() + 1), canonical + '\0');
    }
}

// Other versions than 6.1 and 6.2 give AH=00h for a device too; before 3.0 there is no AH=60h.
TEST(Truename, SaysDoneAsTheVersionDoes) {
    vpc::RigSettings settings;
    settings.dos_major = 5;
    settings.dos_minor = 0;
    auto run = run_program("NAMES.EXE", {"t", "con"}, {}, true, settings);
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    EXPECT_EQ(words(run.out.substr(0, 4)), (std::vector<uint16_t>{0, 0x0000}));
    // The same settings are reused, so only the version differs from the run above.
    settings.dos_major = 2;
    settings.dos_minor = 11;
    run = run_program("NAMES.EXE", {"t", "ec.bin"}, {}, true, settings);
    EXPECT_EQ(run.status, vpc::EXIT_RIG_FAULT);
    // rfind with position 0 matches only at the start, so this is a prefix test that leaves out
    // the text after "called at ".
    EXPECT_EQ(run.rig->fault_message().rfind("INT 21h AH=60h is not in DOS 2.11, which the "
                                             "program was told it runs on (called at ",
                                             0),
              0u)
        << run.rig->fault_message();
}

class Attributes : public vpctest::InOwnFolder<> {
  protected:
    void SetUp() override {
        InOwnFolder::SetUp();
        std::ofstream(folder_ / "EC.BIN") << "image";
        std::ofstream(folder_ / "LOCKED.BIN") << "locked";
        // Replaces all the permission bits, leaving no write permission; the temporary stream
        // above has already written and closed the file.
        std::filesystem::permissions(folder_ / "LOCKED.BIN",
                                     std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read);
        std::filesystem::create_directory(folder_ / "LOGS");
    }
};

TEST_F(Attributes, TellAFolderFromAFile) {
    struct Case {
        const char *name;
        std::vector<uint16_t> words; // CF, AX, CX
    };
    // The root user can write despite the mode bits, so LOCKED.BIN is expected as 20h (archive)
    // for root and as 21h, with the read-only bit 01h added, for others.
    const bool root = ::geteuid() == 0;
    const Case cases[] = {
        {"EC.BIN", {0, 0x4300, 0x0020}},
        {"LOGS", {0, 0x4300, 0x0010}},
        {"NOFILE.BIN", {1, 0x0002, 0x5A5A}},
        {"EC.BIN/X.BIN", {1, 0x0003, 0x5A5A}},
        // root may write it all the same, as DOS would not know it is locked for others
        {"LOCKED.BIN", {0, 0x4300, uint16_t(root ? 0x0020 : 0x0021)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_program("NAMES.EXE", {"a", c.name});
        ASSERT_EQ(run.status, 0) << run.rig->fault_message();
        EXPECT_EQ(words(run.out), c.words);
    }
}

// Unlike truename, which answers for a device name, the attribute call is expected to end the run
// with a rig fault, so the status and message are checked and no output words.
TEST_F(Attributes, OfADeviceNameStopTheRig) {
    const auto run = run_program("NAMES.EXE", {"a", "NUL"});
    EXPECT_EQ(run.status, vpc::EXIT_RIG_FAULT);
    EXPECT_EQ(run.rig->fault_message().rfind(
                  "INT 21h AX=4300h on the device name NUL is not modelled (called at ", 0),
              0u)
        << run.rig->fault_message();
}

} // namespace
