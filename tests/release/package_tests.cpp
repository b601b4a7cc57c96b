// The release zips as a user gets them: made by CPack into a fresh folder, unpacked there, their
// texts checked against the DOS rules and the tool's messages, their sums files checked with
// sha256sum, and the MORVI.EXE of the DOS zip run under DOSBox (usage text and /?).
#include "../dos/dosbox_session.h"
#include "dos_text.h"
#include "tests/support/test_folder.h"
#include "tests/support/tool_texts.h"
#include "tool_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

const Zip ZIPS[] = {
    {"dos", "MORVI.EXE", MORVI_EXE_FILE},
    {"uefi", "MORVI.EFI", MORVI_EFI_FILE},
};

std::string zip_name(const Zip &zip) {
    return std::string("morvi-" MORVI_VERSION "-") + zip.kind + ".zip";
}
const int DOSBOX_TIMEOUT_SECONDS = 60;
const char CRLF[] = "\r\n";

const std::vector<std::string> &BANNER = testsupport::BANNER_ROWS;
const std::vector<std::string> &USAGE = testsupport::USAGE_ROWS;
const std::vector<std::string> &HELP = testsupport::HELP_ROWS;

std::string read_file(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string quoted(const fs::path &path) {
    return "'" + path.string() + "'";
}

// The command's exit status; its output goes to log.
int run_in(const fs::path &folder, const std::string &command, const fs::path &log) {
    std::string line = "cd " + quoted(folder) + " && " + command + " >" + quoted(log) + " 2>&1";
    int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string with_crlf(const std::string &text) {
    std::string out;
    for (char c : text) {
        out += c == '\n' ? std::string(CRLF) : std::string(1, c);
    }
    return out;
}

std::string crlf_lines(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines) {
        text += line + CRLF;
    }
    return text;
}

class ReleasePackage : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        made_ = make_and_unpack(&problem_); // folder() is made empty
    }

    void SetUp() override { ASSERT_TRUE(made_) << problem_; }

    // Of this process: two runs of the suite side by side each make and unpack their own.
    static fs::path folder() {
        static const std::string path =
            testsupport::fresh_process_folder(RELEASE_TEST_TMP, "package");
        return path;
    }
    static fs::path packages() { return folder() / "out"; }
    static fs::path unpacked(const char *kind = "dos") { return folder() / "unpacked" / kind; }
    static std::string unpacked_file(const char *name, const char *kind = "dos") {
        return read_file(unpacked(kind) / name);
    }

    static bool make_and_unpack(std::string *problem) {
        fs::path log = folder() / "cpack.log";
        std::string cpack = std::string(quoted(CPACK_PROGRAM)) + " --config " +
                            quoted(CPACK_CONFIG_FILE) + " -B " + quoted(packages());
        if (run_in(folder(), cpack, log) != 0) {
            *problem = "cpack failed:\n" + read_file(log);
            return false;
        }
        for (const Zip &zip : ZIPS) {
            fs::create_directories(unpacked(zip.kind));
            std::string unzip = std::string(quoted(CMAKE_PROGRAM)) + " -E tar xf " +
                                quoted(packages() / zip_name(zip));
            if (run_in(unpacked(zip.kind), unzip, folder() / "unpack.log") != 0) {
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
        if (entry.path().extension() == ".zip") {
            zips.insert(entry.path().filename().string());
        }
    }
    EXPECT_EQ(zips, std::set<std::string>({zip_name(ZIPS[0]), zip_name(ZIPS[1])}));
    for (const Zip &zip : ZIPS) {
        SCOPED_TRACE(zip.kind);
        std::set<std::string> names;
        for (const auto &entry : fs::recursive_directory_iterator(unpacked(zip.kind))) {
            names.insert(fs::relative(entry.path(), unpacked(zip.kind)).string());
        }
        EXPECT_EQ(names, std::set<std::string>({"LICENSE.TXT", zip.program, "MORVI.TXT"}));
        EXPECT_TRUE(unpacked_file(zip.program, zip.kind) == read_file(zip.program_file))
            << zip.program << " is not the build's";
        EXPECT_TRUE(unpacked_file("MORVI.TXT", zip.kind) == unpacked_file("MORVI.TXT"))
            << "the manual differs from the DOS zip's";
        EXPECT_EQ(unpacked_file("LICENSE.TXT", zip.kind), with_crlf(read_file(LICENSE_FILE)));
    }
}

TEST_F(ReleasePackage, TextsFollowTheDosRules) {
    for (const char *name : {"MORVI.TXT", "LICENSE.TXT"}) {
        std::vector<std::string> problems = dos_text_problems(unpacked_file(name));
        EXPECT_TRUE(problems.empty()) << name << ": " << testing::PrintToString(problems);
    }
}

TEST_F(ReleasePackage, ManualNamesItsVersion) {
    std::vector<std::string> lines = dos_text_lines(unpacked_file("MORVI.TXT"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("MORVI.EXE " MORVI_VERSION " ", 0), 0u) << lines[0];
}

TEST_F(ReleasePackage, ManualShowsEveryMessageOfTheTool) {
    std::vector<std::string> lines = dos_text_lines(unpacked_file("MORVI.TXT"));
    for (const std::string &format : tool_message_formats(MORVI_SOURCE_DIR)) {
        bool shown = std::any_of(lines.begin(), lines.end(), [&](const std::string &line) {
            return line_shows_format(line, format);
        });
        EXPECT_TRUE(shown) << "MORVI.TXT has no line for \"" << format << "\"";
    }
}

TEST_F(ReleasePackage, EachSumsFileNamesItsZipAndMatchesIt) {
    for (const Zip &zip : ZIPS) {
        const std::string name = zip_name(zip);
        const std::string sums_name = name + ".sha256";
        SCOPED_TRACE(sums_name);
        std::string sums = read_file(packages() / sums_name);
        std::vector<std::string> lines;
        std::istringstream in(sums);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        ASSERT_EQ(lines.size(), 1u) << sums;
        EXPECT_EQ(lines[0].size(), 64 + 2 + name.size()) << lines[0];
        EXPECT_EQ(lines[0].substr(64), "  " + name);
        fs::path log = folder() / "sha256sum.log";
        EXPECT_EQ(
            run_in(packages(), "sha256sum --check --strict " + quoted(fs::path(sums_name)), log), 0)
            << read_file(log);
    }
}

TEST_F(ReleasePackage, ToolFromTheZipRunsUnderDosbox) {
    DosboxSession session(testsupport::fresh_process_folder(RELEASE_TEST_TMP, "dosbox"));
    session.copy_in((unpacked() / "MORVI.EXE").string(), "MORVI.EXE");
    session.copy_in((unpacked() / "MORVI.TXT").string(), "MORVI.TXT");
    session.add_command("MORVI.EXE > USAGE.TXT");
    session.add_status_capture("STATUS.TXT");
    session.add_command("MORVI.EXE /? > HELP.TXT");
    session.add_status_capture("HSTATUS.TXT");
    session.add_command("TYPE MORVI.TXT > TYPED.TXT");
    std::string problem;
    ASSERT_TRUE(session.run(DOSBOX_TIMEOUT_SECONDS, &problem)) << problem;
    EXPECT_EQ(session.read_file("USAGE.TXT"), crlf_lines(BANNER) + crlf_lines(USAGE));
    EXPECT_EQ(session.read_file("STATUS.TXT"), std::string("1") + CRLF);
    EXPECT_EQ(session.read_file("HELP.TXT"), crlf_lines(BANNER) + crlf_lines(HELP));
    EXPECT_EQ(session.read_file("HSTATUS.TXT"), std::string("0") + CRLF);
    EXPECT_EQ(session.read_file("TYPED.TXT"), unpacked_file("MORVI.TXT"));
}

} // namespace
