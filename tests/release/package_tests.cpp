// The release zips as a user gets them: made by CPack into a fresh folder, unpacked there, their
// texts checked against the DOS rules and the tool's messages, their sums files checked with
// sha256sum, the MORVI.EXE of the DOS zip run under DOSBox (usage text and /?), and the stick
// image of the stick zip read back byte by byte and with mtools, then made once more.
#include "../dos/dosbox_session.h"
#include "dos_text.h"
#include "job/job_file.h"
#include "tests/support/test_folder.h"
#include "tests/support/tool_texts.h"
#include "tool_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One zip per program, each with the manual and the licence.
struct Zip {
    const char *kind; // the component, and the folder it is unpacked into
    const char *program;
    const char *program_file; // the build's own
};

// The tests loop over this table, so a further program zip is added here; its kind also has to be
// the suffix CPack gives the zip's name.
const Zip ZIPS[] = {
    {"dos", "MORVI.EXE", MORVI_EXE_FILE},
    {"uefi", "MORVI.EFI", MORVI_EFI_FILE},
};

// The disk image that boots MORVI.EFI into MORVI.JOB, alone in a zip of its own.
const char STICK_KIND[] = "uefi-stick";
// Joined by the compiler from adjacent literals, which needs MORVI_VERSION to be a string literal.
const char STICK_IMAGE[] = "morvi-" MORVI_VERSION "-uefi-stick.img";

// The stick as a firmware reads it: an MBR whose one FAT32 partition starts 1 MiB in and runs to
// the end of the disk.
const uint64_t SECTOR_BYTES = 512;
// The 64-bit factor keeps the shift out of int. 64 MiB are 67108864 bytes, which makes 131072
// sectors of 512 bytes.
const uint64_t STICK_BYTES = uint64_t{64} << 20;
const uint32_t STICK_SECTORS = STICK_BYTES / SECTOR_BYTES;
const uint32_t PARTITION_START = 2048;
// 131072 - 2048 = 129024 sectors, as the partition leaves no sector unused at the end of the disk.
const uint32_t PARTITION_SECTORS = STICK_SECTORS - PARTITION_START;
const size_t BOOT_SIGNATURE_AT = 510;
// Compared as a C string of two characters, which works because neither byte is zero.
const char BOOT_SIGNATURE[] = "\x55\xAA";
const size_t MBR_ENTRIES_AT = 446;
const size_t MBR_ENTRY_BYTES = 16;
const size_t MBR_ENTRY_COUNT = 4;
const size_t ENTRY_BOOT_FLAG = 0; // 0x80 would invite a BIOS to run the empty boot code
const size_t ENTRY_TYPE = 4;
const size_t ENTRY_FIRST_SECTOR = 8;
const size_t ENTRY_SECTORS = 12;
const uint8_t TYPE_FAT32_LBA = 0x0C;
// In the volume's boot sector.
const size_t BPB_HIDDEN_SECTORS = 0x1C;
const size_t BPB_TOTAL_SECTORS = 0x20;
const size_t BPB_FILE_SYSTEM = 0x52;
// The longest job MORVI.EFI reads.
const size_t JOB_MAX_BYTES = 4096;

// Reads four bytes from the highest down, shifting the earlier ones up: 00 08 00 00 gives
// 0x00000800, the 2048 of PARTITION_START. The caller makes sure that at + 3 lies inside the
// string.
uint32_t little_endian_32(const std::string &bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 4; i-- > 0;) {
        // Without the cast a byte from 0x80 up would be negative where char is signed, and its
        // sign bits would overwrite the bytes already read.
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    }
    return value;
}

std::string zip_name(const char *kind) {
    return std::string("morvi-" MORVI_VERSION "-") + kind + ".zip";
}
std::string zip_name(const Zip &zip) {
    return zip_name(zip.kind);
}
// The names of all zips a release consists of, in a fixed order: those of ZIPS, then the stick's.
// The tests of the output folder and of the sums files both go by this list.
std::vector<std::string> all_zip_names() {
    std::vector<std::string> names;
    for (const Zip &zip : ZIPS) {
        names.push_back(zip_name(zip));
    }
    names.push_back(zip_name(STICK_KIND));
    return names;
}
const int DOSBOX_TIMEOUT_SECONDS = 60;
const char CRLF[] = "\r\n";

const std::vector<std::string> &BANNER = testsupport::BANNER_ROWS;
const std::vector<std::string> &USAGE = testsupport::USAGE_ROWS;
const std::vector<std::string> &HELP = testsupport::HELP_ROWS;

// Binary mode keeps CR LF as it is, which the comparisons byte by byte depend on. A file that
// cannot be opened gives an empty string and no error.
std::string read_file(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Single quotes keep the shell from splitting the path at spaces and from expanding characters
// such as $ in it.
std::string quoted(const fs::path &path) {
    return "'" + path.string() + "'";
}

// The command's exit status; its output goes to log.
int run_in(const fs::path &folder, const std::string &command, const fs::path &log) {
    // The log is opened after the cd, so a relative log path would be taken from the new folder.
    // The redirection belongs to the last command of an && chain, and it empties the log of an
    // earlier run. The cd happens in the child shell and leaves the test process where it is.
    std::string line = "cd " + quoted(folder) + " && " + command + " >" + quoted(log) + " 2>&1";
    int status = std::system(line.c_str());
    // A shell ended by a signal has no exit status; -1 cannot be mistaken for one, as those run
    // from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Expects text whose lines end with LF alone: each LF gets a CR put before it, so a CR LF in the
// input would come out as CR CR LF.
std::string with_crlf(const std::string &text) {
    std::string out;
    for (char c : text) {
        out += c == '\n' ? std::string(CRLF) : std::string(1, c);
    }
    return out;
}

// The last line gets its CR LF too, so an expected output can be put together by joining two such
// texts.
std::string crlf_lines(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines) {
        text += line + CRLF;
    }
    return text;
}

// Packing and unpacking are slow, so they happen once for the suite and the tests share the
// resulting folder. The tests read from it and write their own files elsewhere, apart from logs.
// What failed in the suite's set-up is kept in problem_ for the single tests to report.
class ReleasePackage : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        made_ = make_and_unpack(&problem_); // folder() is made empty
    }

    // A fatal failure here keeps GoogleTest from running the test's body, so the tests can rely on
    // the unpacked files being there.
    void SetUp() override { ASSERT_TRUE(made_) << problem_; }

    // Of this process: two runs of the suite side by side each make and unpack their own.
    static fs::path folder() {
        // The static makes the call happen once. Later calls give back the same path and leave the
        // folder's contents alone, which the other path helpers need, as they all go through here.
        static const std::string path =
            testsupport::fresh_process_folder(RELEASE_TEST_TMP, "package");
        return path;
    }
    static fs::path packages() { return folder() / "out"; }
    // The DOS zip is the default because its manual and licence serve as the reference for the
    // other packages.
    static fs::path unpacked(const char *kind = "dos") { return folder() / "unpacked" / kind; }
    static std::string unpacked_file(const char *name, const char *kind = "dos") {
        return read_file(unpacked(kind) / name);
    }
    static fs::path stick_image() { return unpacked(STICK_KIND) / STICK_IMAGE; }

    // The stick's volume for mtools' -i, where the MBR says the partition starts.
    static std::string stick_volume() {
        std::ifstream in(stick_image(), std::ios::binary);
        std::string mbr(SECTOR_BYTES, '\0');
        // The MBR is the first sector, so it is enough to read 512 bytes of the image. Should the
        // read fail, the zeros put in beforehand remain and the offset comes out as 0.
        in.read(&mbr[0], static_cast<std::streamsize>(mbr.size()));
        uint64_t start = little_endian_32(mbr, MBR_ENTRIES_AT + ENTRY_FIRST_SECTOR);
        // mtools takes the byte offset of a volume after "@@". With the partition at sector 2048
        // that is 2048 * 512, so the path ends in "@@1048576".
        return quoted(
            fs::path(stick_image().string() + "@@" + std::to_string(start * SECTOR_BYTES)));
    }

    // A file of the stick's volume, copied out into the test's folder.
    static std::string stick_file(const std::string &path, const fs::path &into) {
        // The copy keeps the last part of the path as its name: /EFI/BOOT/BOOTX64.EFI becomes
        // BOOTX64.EFI in the folder given.
        fs::path copy = into / fs::path(path).filename();
        fs::path log = into / "mcopy.log";
        // -n lets mcopy overwrite an earlier copy without asking, as nobody is there to answer.
        std::string mcopy = std::string(MCOPY_PROGRAM) + " -n -i " + stick_volume() + " " +
                            quoted(fs::path("::" + path)) + " " + quoted(copy);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_EQ(run_in(into, mcopy, log), 0) << path << ": " << read_file(log);
        return read_file(copy);
    }

    // Runs CPack first, then unpacks each zip into a folder named after its kind. The first
    // failing step ends it with false and leaves the log of that step in *problem. It returns a
    // result instead of asserting, so that each test can show the reason itself.
    static bool make_and_unpack(std::string *problem) {
        fs::path log = folder() / "cpack.log";
        std::string cpack = std::string(quoted(CPACK_PROGRAM)) + " --config " +
                            quoted(CPACK_CONFIG_FILE) + " -B " + quoted(packages());
        if (run_in(folder(), cpack, log) != 0) {
            *problem = "cpack failed:\n" + read_file(log);
            return false;
        }
        std::vector<const char *> kinds = {STICK_KIND};
        for (const Zip &zip : ZIPS) {
            kinds.push_back(zip.kind);
        }
        for (const char *kind : kinds) {
            fs::create_directories(unpacked(kind));
            std::string unzip = std::string(quoted(CMAKE_PROGRAM)) + " -E tar xf " +
                                quoted(packages() / zip_name(kind));
            // cmake -E tar unpacks into the current folder, hence the run inside the kind's own.
            // The log is overwritten by each zip, so it is read right at the failure.
            if (run_in(unpacked(kind), unzip, folder() / "unpack.log") != 0) {
                *problem = "unpacking failed:\n" + read_file(folder() / "unpack.log");
                return false;
            }
        }
        return true;
    }

    static bool made_;
    static std::string problem_;
};

bool ReleasePackage::made_ = false;
std::string ReleasePackage::problem_;

TEST_F(ReleasePackage, EachZipHoldsItsToolTheManualAndTheLicence) {
    std::set<std::string> zips;
    for (const auto &entry : fs::directory_iterator(packages())) {
        // A sums file such as x.zip.sha256 has the extension .sha256 and is passed over here.
        if (entry.path().extension() == ".zip") {
            zips.insert(entry.path().filename().string());
        }
    }
    std::vector<std::string> names = all_zip_names();
    // Comparing whole sets catches a zip too many as well as one that is missing.
    EXPECT_EQ(zips, std::set<std::string>(names.begin(), names.end()));
    for (const Zip &zip : ZIPS) {
        SCOPED_TRACE(zip.kind);
        std::set<std::string> names;
        // The recursive walk lists folders as well, so a zip that put its files into a subfolder
        // would fail the comparison below.
        for (const auto &entry : fs::recursive_directory_iterator(unpacked(zip.kind))) {
            names.insert(fs::relative(entry.path(), unpacked(zip.kind)).string());
        }
        EXPECT_EQ(names, std::set<std::string>({"LICENSE.TXT", zip.program, "MORVI.TXT"}));
        // EXPECT_TRUE on a comparison instead of EXPECT_EQ, so that a mismatch does not print the
        // whole binary.
        EXPECT_TRUE(unpacked_file(zip.program, zip.kind) == read_file(zip.program_file))
            << zip.program << " is not the build's";
        EXPECT_TRUE(unpacked_file("MORVI.TXT", zip.kind) == unpacked_file("MORVI.TXT"))
            << "the manual differs from the DOS zip's";
        // The licence is kept with LF in the sources and packed with CR LF, so the expected text
        // is converted first.
        EXPECT_EQ(unpacked_file("LICENSE.TXT", zip.kind), with_crlf(read_file(LICENSE_FILE)));
    }
}

TEST_F(ReleasePackage, TextsFollowTheDosRules) {
    // Checking the DOS zip's copies is enough: the other packages' texts are compared with them or
    // with the same source elsewhere in the suite.
    for (const char *name : {"MORVI.TXT", "LICENSE.TXT"}) {
        std::vector<std::string> problems = dos_text_problems(unpacked_file(name));
        EXPECT_TRUE(problems.empty()) << name << ": " << testing::PrintToString(problems);
    }
}

TEST_F(ReleasePackage, ManualNamesItsVersion) {
    std::vector<std::string> lines = dos_text_lines(unpacked_file("MORVI.TXT"));
    ASSERT_FALSE(lines.empty());
    // rfind with position 0 tests for a prefix. The blank after the version matters: without it,
    // 1.2 would also match a manual that says 1.20.
    EXPECT_EQ(lines[0].rfind("MORVI.EXE " MORVI_VERSION " ", 0), 0u) << lines[0];
}

TEST_F(ReleasePackage, ManualShowsEveryMessageOfTheTool) {
    std::vector<std::string> lines = dos_text_lines(unpacked_file("MORVI.TXT"));
    for (const std::string &format : tool_message_formats(MORVI_SOURCE_DIR)) {
        // One line has to match the whole format, with real values standing where the conversions
        // are; the order of the messages in the manual does not matter.
        bool shown = std::any_of(lines.begin(), lines.end(), [&](const std::string &line) {
            return line_shows_format(line, format);
        });
        EXPECT_TRUE(shown) << "MORVI.TXT has no line for \"" << format << "\"";
    }
}

TEST_F(ReleasePackage, EachSumsFileNamesItsZipAndMatchesIt) {
    for (const std::string &name : all_zip_names()) {
        const std::string sums_name = name + ".sha256";
        SCOPED_TRACE(sums_name);
        std::string sums = read_file(packages() / sums_name);
        std::vector<std::string> lines;
        std::istringstream in(sums);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        ASSERT_EQ(lines.size(), 1u) << sums;
        // A line of sha256sum is 64 hex digits, two characters between and the file name. The
        // second of the two is a blank in text mode, which the next check asks for.
        EXPECT_EQ(lines[0].size(), 64 + 2 + name.size()) << lines[0];
        EXPECT_EQ(lines[0].substr(64), "  " + name);
        fs::path log = folder() / "sha256sum.log";
        // Run inside the output folder because the sums file gives the zip's bare name. --strict
        // makes a badly formed line count as a failure and not just as a warning.
        EXPECT_EQ(
            run_in(packages(), "sha256sum --check --strict " + quoted(fs::path(sums_name)), log), 0)
            << read_file(log);
    }
}

TEST_F(ReleasePackage, StickZipHoldsTheDiskImageAlone) {
    std::set<std::string> names;
    for (const auto &entry : fs::recursive_directory_iterator(unpacked(STICK_KIND))) {
        names.insert(fs::relative(entry.path(), unpacked(STICK_KIND)).string());
    }
    EXPECT_EQ(names, std::set<std::string>({STICK_IMAGE}));
    EXPECT_EQ(fs::file_size(stick_image()), STICK_BYTES);
}

TEST_F(ReleasePackage, StickImageHasOneFat32PartitionFillingTheDisk) {
    std::string disk = read_file(stick_image());
    // Fatal, because the offsets below reach far into the image, and substr throws when it starts
    // past the end.
    ASSERT_EQ(disk.size(), STICK_BYTES);
    EXPECT_EQ(disk.substr(BOOT_SIGNATURE_AT, 2), BOOT_SIGNATURE);
    std::string entry = disk.substr(MBR_ENTRIES_AT, MBR_ENTRY_BYTES);
    EXPECT_EQ(static_cast<uint8_t>(entry[ENTRY_BOOT_FLAG]), 0);
    EXPECT_EQ(static_cast<uint8_t>(entry[ENTRY_TYPE]), TYPE_FAT32_LBA);
    EXPECT_EQ(little_endian_32(entry, ENTRY_FIRST_SECTOR), PARTITION_START);
    EXPECT_EQ(little_endian_32(entry, ENTRY_SECTORS), PARTITION_SECTORS);
    // The three unused entries start at 462, 478 and 494; the last one ends at 510, right where
    // the boot signature begins.
    for (size_t k = 1; k < MBR_ENTRY_COUNT; ++k) {
        EXPECT_EQ(disk.substr(MBR_ENTRIES_AT + k * MBR_ENTRY_BYTES, MBR_ENTRY_BYTES),
                  std::string(MBR_ENTRY_BYTES, '\0'))
            << "entry " << k;
    }
    size_t volume = PARTITION_START * SECTOR_BYTES;
    // The search starts behind the MBR and must first stop at byte 1048576. This proves two things
    // at once: the gap holds zeros, and the volume's first byte is not zero.
    EXPECT_EQ(disk.find_first_not_of('\0', SECTOR_BYTES), volume) << "the gap is not empty";
    // The volume knows where it lies, as firmware that checks its boot sector wants.
    std::string boot = disk.substr(volume, SECTOR_BYTES);
    EXPECT_EQ(boot.substr(BOOT_SIGNATURE_AT, 2), BOOT_SIGNATURE);
    // The field is eight bytes wide and filled up with blanks, three of them after FAT32.
    EXPECT_EQ(boot.substr(BPB_FILE_SYSTEM, 8), "FAT32   ");
    EXPECT_EQ(little_endian_32(boot, BPB_HIDDEN_SECTORS), PARTITION_START);
    EXPECT_EQ(little_endian_32(boot, BPB_TOTAL_SECTORS), PARTITION_SECTORS);
}

TEST_F(ReleasePackage, StickVolumeHoldsTheToolTheManualTheLicenceAndTheJob) {
    const fs::path here = testsupport::fresh_test_folder(RELEASE_TEST_TMP);
    fs::path log = here / "mdir.log";
    // -/ goes down into subfolders, -a shows hidden files too, and -b prints one full path per
    // line, which the loop below can take as it is.
    std::string mdir = std::string(MDIR_PROGRAM) + " -/ -a -b -i " + stick_volume() + " ::";
    ASSERT_EQ(run_in(here, mdir, log), 0) << read_file(log);
    std::set<std::string> names;
    std::istringstream listing(read_file(log));
    for (std::string line; std::getline(listing, line);) {
        names.insert(line);
    }
    // mdir marks folders with a slash at the end, so they are expected here along with the files.
    EXPECT_EQ(names, std::set<std::string>({"::/EFI/", "::/EFI/BOOT/", "::/EFI/BOOT/BOOTX64.EFI",
                                            "::/MORVI.TXT", "::/LICENSE.TXT", "::/MORVI.JOB"}));
    EXPECT_TRUE(stick_file("/EFI/BOOT/BOOTX64.EFI", here) == read_file(MORVI_EFI_FILE))
        << "BOOTX64.EFI is not the build's MORVI.EFI";
    EXPECT_TRUE(stick_file("/MORVI.TXT", here) == unpacked_file("MORVI.TXT"))
        << "the manual differs from the DOS zip's";
    EXPECT_EQ(stick_file("/LICENSE.TXT", here), unpacked_file("LICENSE.TXT"));
    std::string job = stick_file("/MORVI.JOB", here);
    std::vector<std::string> problems = dos_text_problems(job);
    EXPECT_TRUE(problems.empty()) << "MORVI.JOB: " << testing::PrintToString(problems);
    EXPECT_LE(job.size(), JOB_MAX_BYTES);
}

// Every key once, each under its comment, the optional ones without a value commented out
// (";key ="); image, sha256 and model are left empty, which the tool refuses as not valid, so a
// stick nobody filled in flashes nothing.
TEST_F(ReleasePackage, StickJobNamesEveryKeyAndLeavesImageSumAndModelToFill) {
    const fs::path here = testsupport::fresh_test_folder(RELEASE_TEST_TMP);
    const std::string COMMENTED_OUT = "(commented out)";
    std::vector<std::string> lines = dos_text_lines(stick_file("/MORVI.JOB", here));
    std::map<std::string, std::string> keys;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line.empty() || line == ";" || line.rfind("; ", 0) == 0) {
            continue;
        }
        bool commented = line[0] == ';';
        std::string body = commented ? line.substr(1) : line;
        size_t equals = body.find(" =");
        ASSERT_NE(equals, std::string::npos) << "line " << i + 1 << ": " << line;
        std::string key = body.substr(0, equals);
        std::string rest = body.substr(equals + 2);
        EXPECT_EQ(keys.count(key), 0u) << "line " << i + 1 << " repeats " << key;
        keys[key] = commented ? COMMENTED_OUT : rest.empty() ? rest : rest.substr(1);
        EXPECT_EQ(lines[i - 1].rfind("; ", 0), 0u) << key << " has no comment above it";
    }
    const std::map<std::string, std::string> expected = {
        {"image", ""},
        {"sha256", ""},
        {"interface", "0"},
        {"maker", COMMENTED_OUT},
        {"model", ""},
        {"flash-id", COMMENTED_OUT},
        {"flash-size", COMMENTED_OUT},
        {"backup", "auto"},
        {"changed-only", "no"},
        {"log", "MORVI.LOG"},
        {"confirm", "yes"},
        {"upload", COMMENTED_OUT},
        {"syslog", COMMENTED_OUT},
        {"timeout", COMMENTED_OUT},
        {"again", COMMENTED_OUT},
    };
    EXPECT_EQ(keys, expected);
}

// The sample job as the source tree holds it, before the build gives it its version and CR LF.
const char SAMPLE_JOB_FILE[] = MORVI_SOURCE_DIR "/release/MORVI.JOB.in";

// The sample's lines that give a key, or give it commented out: "key =" or ";key =" at the
// start of the line.
bool sample_mentions_key(const std::vector<std::string> &lines, const std::string &key) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string &line) {
        return line.rfind(key + " =", 0) == 0 || line.rfind(";" + key + " =", 0) == 0;
    });
}

// A key the tool reads is one the stick's job shows the technician, with its comment: a key
// added to the job reader without a line in the sample fails here. Needs no zip.
TEST(StickJobSample, MentionsEveryKeyTheJobReaderKnows) {
    std::ifstream in(SAMPLE_JOB_FILE, std::ios::binary);
    ASSERT_TRUE(in) << SAMPLE_JOB_FILE;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    ASSERT_GT(job_key_count(), 0u);
    for (uint8_t i = 0; i < job_key_count(); ++i) {
        const char *key = job_key_name(i);
        ASSERT_NE(key, nullptr) << "key " << int(i);
        EXPECT_TRUE(sample_mentions_key(lines, key))
            << "release/MORVI.JOB.in has no line \"" << key << " =\" or \";" << key << " =\"";
    }
}

// Same inputs, same bytes, whatever the clock, time zone, SOURCE_DATE_EPOCH or umask of the one
// who makes them: the image from its script, its zip from the step CPack runs.
TEST_F(ReleasePackage, StickImageAndItsZipComeOutTheSameWhenMadeAgain) {
    const fs::path here = testsupport::fresh_test_folder(RELEASE_TEST_TMP);
    fs::path again = here / "again";
    fs::create_directories(again);
    // Called for the file it leaves in the folder: the job taken from the packed stick is an input
    // for making the image again.
    stick_file("/MORVI.JOB", here);
    fs::path job = here / "MORVI.JOB";
    // The umask is set in the child shell and does not reach the test process. The time zone and
    // an epoch of one day, 86400 seconds, differ from what the first run is likely to have had, so
    // a time or file mode that leaked into the output would show up.
    const std::string elsewhere = "umask 077 && env TZ=XYZ-9 SOURCE_DATE_EPOCH=86400 ";
    std::string make = elsewhere +
                       "SFDISK=" SFDISK_PROGRAM " MFORMAT=" MFORMAT_PROGRAM " MMD=" MMD_PROGRAM
                       " MCOPY=" MCOPY_PROGRAM " " +
                       quoted(STICK_SCRIPT) + " " + quoted(again / STICK_IMAGE) + " " +
                       quoted(MORVI_EFI_FILE) + " " + quoted(unpacked() / "MORVI.TXT") + " " +
                       quoted(unpacked() / "LICENSE.TXT") + " " + quoted(job);
    fs::path log = here / "make.log";
    ASSERT_EQ(run_in(here, make, log), 0) << read_file(log);
    EXPECT_TRUE(read_file(again / STICK_IMAGE) == read_file(stick_image()))
        << "the image made again differs";
    fs::path zip = again / zip_name(STICK_KIND);
    // cmake needs the -D definitions before -P, or the script would not see them. The zip is made
    // from the new image and not from the packed one, so the two steps are checked as a chain.
    std::string rezip = elsewhere + quoted(CMAKE_PROGRAM) +
                        " -DCPACK_PACKAGE_FILES=" + quoted(zip) +
                        " -DCPACK_MORVI_ZIP=" ZIP_PROGRAM " -DCPACK_MORVI_STICK_IMAGE=" +
                        quoted(again / STICK_IMAGE) + " -P " + quoted(STICK_ZIP_SCRIPT);
    ASSERT_EQ(run_in(here, rezip, log), 0) << read_file(log);
    EXPECT_TRUE(read_file(zip) == read_file(packages() / zip_name(STICK_KIND)))
        << "the zip made again differs";
}

TEST_F(ReleasePackage, ToolFromTheZipRunsUnderDosbox) {
    // Uses a folder of its own beside the package folder, so that the files DOSBox writes do not
    // mix with the release.
    DosboxSession session(testsupport::fresh_process_folder(RELEASE_TEST_TMP, "dosbox"));
    session.copy_in((unpacked() / "MORVI.EXE").string(), "MORVI.EXE");
    session.copy_in((unpacked() / "MORVI.TXT").string(), "MORVI.TXT");
    session.add_command("MORVI.EXE > USAGE.TXT");
    // Each status capture stands right after the run it belongs to, because a command in between
    // would change the status.
    session.add_status_capture("STATUS.TXT");
    session.add_command("MORVI.EXE /? > HELP.TXT");
    session.add_status_capture("HSTATUS.TXT");
    session.add_command("TYPE MORVI.TXT > TYPED.TXT");
    std::string problem;
    ASSERT_TRUE(session.run(DOSBOX_TIMEOUT_SECONDS, &problem)) << problem;
    EXPECT_EQ(session.read_file("USAGE.TXT"), crlf_lines(BANNER) + crlf_lines(USAGE));
    // Without arguments the tool prints its usage and ends with 1, while the help asked for with
    // /? ends with 0.
    EXPECT_EQ(session.read_file("STATUS.TXT"), std::string("1") + CRLF);
    EXPECT_EQ(session.read_file("HELP.TXT"), crlf_lines(BANNER) + crlf_lines(HELP));
    EXPECT_EQ(session.read_file("HSTATUS.TXT"), std::string("0") + CRLF);
    // TYPE must give the manual back byte for byte, which shows that DOS reads it to the end.
    EXPECT_EQ(session.read_file("TYPED.TXT"), unpacked_file("MORVI.TXT"));
}

} // namespace
