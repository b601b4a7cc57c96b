// MORVI.EXE under DOSBox, which has no EC: the usage text, the help, the switch and size lines
// and the "does not open" line, once redirected to a file and once on the screen, which
// SCREEN.COM copies out afterwards. DOSBox
// passes the DOS and Windows checks as it stands (DOS 5.00, no Windows); with VER SET it reports
// other versions, through INT 21h AH=30h and AX=3306h alike, so the checks refuse it too.
#include "dosbox_session.h"
#include "tests/support/test_folder.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const int DOSBOX_TIMEOUT_SECONDS = 60;
const char CRLF[] = "\r\n";

const std::vector<std::string> &BANNER = testsupport::BANNER_ROWS;
const char DOS_TOO_OLD[] = "ERROR!! MORVI.EXE needs DOS 3.1 or later.";
const char UNDER_WINDOWS[] = "ERROR!! MORVI.EXE cannot run under Windows.";
const char DOSBOX_OWN_VERSION[] = "5 0";

const std::vector<std::string> &USAGE = testsupport::USAGE_ROWS;

// /? must fit one 80x25 screen under the banner, its lines short of the last column.
const std::vector<std::string> &HELP = testsupport::HELP_ROWS;
const size_t SCREEN_COLUMNS = 80;
const size_t SCREEN_ROWS = 25;

std::vector<std::string> banner_then(std::vector<std::string> lines) {
    std::vector<std::string> all = BANNER;
    all.insert(all.end(), lines.begin(), lines.end());
    return all;
}

std::vector<std::string> port_error(const char *name, const char *port_line, const char *error) {
    return banner_then({std::string("Input Filename: ") + name, port_line, error});
}

// How SCREEN.COM leaves the screen before the run shown on it: every case starts from a fresh
// 80x25 mode, so no case sees what an earlier one left.
enum class ScreenBefore { FRESH, FILLED, FILLED_50_ROWS };

struct DosCase {
    const char *name;
    const char *tail; // as typed after MORVI.EXE
    std::vector<std::string> lines;
    const char *status;
    ScreenBefore before;
    const char *dos_version = nullptr; // "MAJOR MINOR" for VER SET; else DOSBox's own 5.00
    bool refused = false;              // by the checks before the screen is cleared
    const char *never_made = nullptr;  // named by this case alone: the cases share one drive
};

const DosCase CASES[] = {
    {"no_argument", "", banner_then(USAGE), "1", ScreenBefore::FRESH},
    {"three_arguments", " IMAGE.BIN 2 EXTRA", banner_then(USAGE), "1", ScreenBefore::FILLED},
    {"option_left_out_is_0", " IMAGE.BIN",
     port_error("IMAGE.BIN", "Use port: 0x62/0x66", "ERROR!! Port 0x66 0x62 does not open."), "2",
     ScreenBefore::FRESH},
    {"option_1", " IMAGE.BIN 1",
     port_error("IMAGE.BIN", "Use port: 0x68/0x6c", "ERROR!! Port 0x6C 0x68 does not open."), "2",
     ScreenBefore::FILLED},
    {"option_2", " IMAGE.BIN 2",
     port_error("IMAGE.BIN", "Use port: 0x299/0x29a", "ERROR!! Port 0x29A 0x299 does not open."),
     "2", ScreenBefore::FRESH},
    {"runs_of_blanks_between_arguments", "    IMAGE.BIN     2   ",
     port_error("IMAGE.BIN", "Use port: 0x299/0x29a", "ERROR!! Port 0x29A 0x299 does not open."),
     "2", ScreenBefore::FRESH},
    {"ports_are_probed_before_the_file", " NOFILE.BIN 0",
     port_error("NOFILE.BIN", "Use port: 0x62/0x66", "ERROR!! Port 0x66 0x62 does not open."), "2",
     ScreenBefore::FRESH},
    {"fifty_row_screen", " IMAGE.BIN",
     port_error("IMAGE.BIN", "Use port: 0x62/0x66", "ERROR!! Port 0x66 0x62 does not open."), "2",
     ScreenBefore::FILLED_50_ROWS},
    {"dos_3_00_is_refused_before_the_screen_is_touched",
     "",
     {DOS_TOO_OLD},
     "2",
     ScreenBefore::FILLED,
     "3 0",
     true},
    {"dos_2_11_is_refused", " IMAGE.BIN", {DOS_TOO_OLD}, "2", ScreenBefore::FRESH, "2 11", true},
    {"dos_3_10_runs", "", banner_then(USAGE), "1", ScreenBefore::FRESH, "3 10"},
    {"dos_6_22_runs", " IMAGE.BIN 1",
     port_error("IMAGE.BIN", "Use port: 0x68/0x6c", "ERROR!! Port 0x6C 0x68 does not open."), "2",
     ScreenBefore::FRESH, "6 22"},
    {"true_version_5_50_is_the_nt_dos_box",
     " IMAGE.BIN",
     {UNDER_WINDOWS},
     "2",
     ScreenBefore::FILLED,
     "5 50",
     true},
    {"help", " /?", banner_then(HELP), "0", ScreenBefore::FILLED},
    {"help_stands_alone", " IMAGE.BIN /?", banner_then(USAGE), "1", ScreenBefore::FRESH},
    {"unknown_switch", " IMAGE.BIN /X", banner_then({"ERROR!! Switch /X is not valid."}), "1",
     ScreenBefore::FILLED},
    {"repeated_switch_is_named_as_typed", " IMAGE.BIN /C /c",
     banner_then({"ERROR!! Switch /c is not valid."}), "1", ScreenBefore::FRESH},
    {"switch_not_allowed_in_its_form", " IMAGE.BIN /V /B:OLD.BIN",
     banner_then({"ERROR!! Switch /B:OLD.BIN is not valid."}), "1", ScreenBefore::FRESH, nullptr,
     false, "OLD.BIN"},
    {"read_without_size", " /r:NOSIZE.BIN", banner_then({"ERROR!! Switch /R needs /S:SIZE."}), "1",
     ScreenBefore::FILLED, nullptr, false, "NOSIZE.BIN"},
    {"size_not_a_multiple_of_64k", " /R:SIZE1000.BIN /S:1000",
     banner_then({"ERROR!! Size 1000 is not valid."}), "1", ScreenBefore::FRESH, nullptr, false,
     "SIZE1000.BIN"},
    {"size_0", " /R:SIZE0.BIN /S:0", banner_then({"ERROR!! Size 0 is not valid."}), "1",
     ScreenBefore::FRESH, nullptr, false, "SIZE0.BIN"},
    {"size_above_16m", " /S:17M /R:SIZE17M.BIN", banner_then({"ERROR!! Size 17M is not valid."}),
     "1", ScreenBefore::FILLED, nullptr, false, "SIZE17M.BIN"},
    {"valid_read_goes_on_to_the_port_probe_and_makes_no_file", " /S:64k /R:READ.BIN 1",
     banner_then({"Use port: 0x68/0x6c", "ERROR!! Port 0x6C 0x68 does not open."}), "2",
     ScreenBefore::FRESH, nullptr, false, "READ.BIN"},
};

std::string redirected_file(size_t i) {
    return "OUT" + std::to_string(i) + ".TXT";
}
std::string redirected_status_file(size_t i) {
    return "RSO" + std::to_string(i) + ".TXT";
}
std::string screen_status_file(size_t i) {
    return "RSS" + std::to_string(i) + ".TXT";
}
std::string screen_file(size_t i) {
    return "SCR" + std::to_string(i) + ".TXT";
}

void add_case(DosboxSession &session, size_t i, const DosCase &c) {
    if (c.dos_version != nullptr) {
        session.add_command(std::string("VER SET ") + c.dos_version);
    }
    session.add_command(std::string("MORVI.EXE") + c.tail + " > " + redirected_file(i));
    session.add_status_capture(redirected_status_file(i));
    if (c.before == ScreenBefore::FILLED_50_ROWS) {
        session.add_command("SCREEN.COM L50");
    } else {
        session.add_command("SCREEN.COM L25");
    }
    if (c.before == ScreenBefore::FILLED) {
        session.add_command("SCREEN.COM F");
    }
    session.add_command(std::string("MORVI.EXE") + c.tail);
    session.add_status_capture(screen_status_file(i));
    session.add_command("SCREEN.COM D " + screen_file(i));
    if (c.dos_version != nullptr) {
        session.add_command(std::string("VER SET ") + DOSBOX_OWN_VERSION);
    }
}

std::string crlf_lines(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines) {
        text += line + CRLF;
    }
    return text;
}

// SCREEN.COM's copy: mode line, every row, cursor (1-based), the attribute of all cells. The
// screen is cleared in the attribute found under the cursor with blinking off: a fresh mode has
// 07 everywhere; SCREEN.COM F leaves 9E. A refused run clears nothing: its line goes over what
// SCREEN.COM left, from the top left, where a fresh mode has the cursor.
std::string expected_screen(const DosCase &c) {
    int rows = c.before == ScreenBefore::FILLED_50_ROWS ? 50 : 25;
    bool filled = c.before != ScreenBefore::FRESH;
    std::vector<std::string> screen(rows, c.refused && filled ? std::string(80, 'x') : "");
    for (size_t row = 0; row < c.lines.size(); ++row) {
        screen[row].replace(0, c.lines[row].size(), c.lines[row]);
    }
    std::vector<std::string> dump = {"mode 03 80x" + std::to_string(rows)};
    dump.insert(dump.end(), screen.begin(), screen.end());
    dump.push_back("cursor 1 " + std::to_string(c.lines.size() + 1));
    if (!filled) {
        dump.push_back("attribute 07");
    } else {
        dump.push_back(c.refused ? "attribute 9E" : "attribute 1E");
    }
    return crlf_lines(dump);
}

class MorviExeUnderDosbox : public testing::TestWithParam<size_t> {
  protected:
    static void SetUpTestSuite() {
        session_ = std::make_unique<DosboxSession>(
            testsupport::fresh_process_folder(DOSBOX_TEST_TMP, "morvi_exe"));
        session_->copy_in(MORVI_EXE_FILE, "MORVI.EXE");
        session_->copy_in(SCREEN_COM_FILE, "SCREEN.COM");
        session_->write_file("IMAGE.BIN", std::string(1000, '\x5A'));
        for (size_t i = 0; i < std::size(CASES); ++i) {
            add_case(*session_, i, CASES[i]);
        }
        ran_ = session_->run(DOSBOX_TIMEOUT_SECONDS, &problem_);
    }

    void SetUp() override { ASSERT_TRUE(ran_) << problem_; }

    static const DosCase &the_case() { return CASES[GetParam()]; }

    static std::unique_ptr<DosboxSession> session_;
    static bool ran_;
    static std::string problem_;
};

std::unique_ptr<DosboxSession> MorviExeUnderDosbox::session_;
bool MorviExeUnderDosbox::ran_ = false;
std::string MorviExeUnderDosbox::problem_;

TEST_P(MorviExeUnderDosbox, RedirectedOutputHasTheLinesWithCrLf) {
    EXPECT_EQ(session_->read_file(redirected_file(GetParam())), crlf_lines(the_case().lines));
}

TEST_P(MorviExeUnderDosbox, RedirectedRunExitStatus) {
    EXPECT_EQ(session_->read_file(redirected_status_file(GetParam())),
              std::string(the_case().status) + CRLF);
}

TEST_P(MorviExeUnderDosbox, ScreenShowsTheLinesAndTheCursorBelowThem) {
    EXPECT_EQ(session_->read_file(screen_file(GetParam())), expected_screen(the_case()));
}

// Else the screen comparison below would read past the rows it builds.
TEST_P(MorviExeUnderDosbox, LinesFitOneScreenShortOfTheLastColumn) {
    EXPECT_LT(the_case().lines.size(), SCREEN_ROWS);
    for (const std::string &line : the_case().lines) {
        EXPECT_LT(line.size(), SCREEN_COLUMNS) << line;
    }
}

TEST_P(MorviExeUnderDosbox, MakesNoFileBeforeTheEcIsReached) {
    if (the_case().never_made != nullptr) {
        EXPECT_EQ(session_->read_file(the_case().never_made), "<missing>");
    }
}

TEST_P(MorviExeUnderDosbox, ScreenRunExitStatus) {
    EXPECT_EQ(session_->read_file(screen_status_file(GetParam())),
              std::string(the_case().status) + CRLF);
}

INSTANTIATE_TEST_SUITE_P(Runs, MorviExeUnderDosbox, testing::Range<size_t>(0, std::size(CASES)),
                         [](const testing::TestParamInfo<size_t> &info) {
                             return std::string(CASES[info.param].name);
                         });

} // namespace
