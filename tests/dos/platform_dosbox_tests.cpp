// The DOS platform operations under DOSBox, through PROBE.EXE (the DOS backend and start-up
// code with a probe in place of the core): the argument split, DOS memory, file reads, files
// created, written and deleted, the PIT clock, and the console rules on the real text screen.
#include "dosbox_session.h"
#include "tests/support/test_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The limit covers the single DOSBox run that executes all the commands, so each case added to the
// table draws on the same 60 seconds.
const int DOSBOX_TIMEOUT_SECONDS = 60;

// One probe command and the exact lines it must print. The name also becomes part of a test name,
// so it must be unique and hold just letters, digits and underscores. The lines carry no line
// ends, since crlf_lines adds them.
struct ProbeCase {
    const char *name;
    const char *command; // after PROBE.EXE
    std::vector<std::string> lines;
};

// The position in this table ties a command to its output file, and the commands run in table
// order in one folder, so what one case leaves on disk the next one finds. In the TEN.BIN read, 10
// bytes make 2 whole items of 4. The bytes 8 and 9 are stored but not counted, so the part after
// the bar starts at offset 8 - 2 = 6.
const ProbeCase CASES[] = {
    {"arguments_split_at_blanks_and_tabs",
     "ARGS one\ttwo   three",
     {"argc 5", "[MORVI.EXE]", "[ARGS]", "[one]", "[two]", "[three]"}},
    {"four_buffers_outside_the_program_after_the_shrink",
     "MEMORY",
     {"buffer 1 obtained", "buffer 2 obtained", "buffer 3 obtained", "buffer 4 obtained",
      "apart and outside the program yes", "contents kept yes", "compare no no yes",
      "compare after the last byte yes", "only no yes yes no", "freed block given again yes",
      "runs out with none yes"}},
    {"partial_item_stored_not_counted_then_end",
     "FILE TEN.BIN",
     {"size 10", "items 2: 0 1 2 3 4 5 6 7 8 9 A5 A5 | 6 7 8 9",
      "items 0: A5 A5 A5 A5 A5 A5 A5 A5 A5 A5 A5 A5", "read failed no"}},
    {"file_read_in_halves_front_to_back",
     "FILE BIG.BIN",
     {"size 70000", "items 8192: 0 1 2 3 4 5 6 7 8 9 A B | 88 89 5A 0",
      "items 8192: 8A 8B 8C 8D 8E 8F 90 91 92 93 94 95 | 17 18 5A 0",
      "items 1116: 19 1A 1B 1C 1D 1E 1F 20 21 22 23 24 | DC DD A5 A5",
      "items 0: A5 A5 A5 A5 A5 A5 A5 A5 A5 A5 A5 A5", "read failed no"}},
    {"missing_file_gives_no_stream", "FILE NOSUCH.BIN", {"open none"}},
    {"a_file_is_a_disk_file", "DISK TEN.BIN", {"disk file yes"}},
    {"nul_is_no_disk_file", "DISK NUL", {"disk file no"}},
    {"con_with_an_extension_is_no_disk_file", "DISK CON.BIN", {"disk file no"}},
    {"aux_is_no_disk_file", "DISK AUX", {"disk file no"}},
    {"read_through_and_rewind_leave_the_file_at_its_start",
     "REWIND BIG.BIN",
     {"items 8192: 0 1 2 3", "read through yes", "items 8192: 0 1 2 3", "items 8192: 8A 8B 8C 8D",
      "rewind yes", "items 8192: 0 1 2 3", "read failed no",
      "closed: disk file no, read through no, rewind no"}},
    {"read_through_of_an_empty_file",
     "REWIND EMPTY.BIN",
     {"items 0: A5 A5 A5 A5", "read through yes", "items 0: A5 A5 A5 A5", "items 0: A5 A5 A5 A5",
      "rewind yes", "items 0: A5 A5 A5 A5", "read failed no",
      "closed: disk file no, read through no, rewind no"}},
    {"create_new_then_writes_close_and_delete",
     "CREATE NEW.BIN",
     {"create ok", "disk file yes", "writes yes yes yes", "size 32778", "items 8192: 0 1 2 3",
      "items 2: 83 84 85 86", "delete yes", "open none"}},
    {"create_new_leaves_an_existing_file_alone",
     "CREATE TEN.BIN",
     {"create exists", "size 10", "items 2: 0 1 2 3", "items 0: A5 A5 A5 A5"}},
    {"create_new_in_a_missing_folder_fails",
     "CREATE NOSUCH\\NEW.BIN",
     {"create failed", "open none"}},
    {"create_new_of_nul_gives_the_device", "CREATE NUL", {"create ok", "disk file no"}},
    {"create_new_of_con_with_an_extension_gives_the_device",
     "CREATE CON.TXT",
     {"create ok", "disk file no"}},
    {"delete_of_a_missing_file_fails", "DELETE NOSUCH.BIN", {"delete no"}},
    {"delete_of_nul_fails", "DELETE NUL", {"delete no"}},
    {"image_backup_and_read_back_open_at_once",
     "THREE BIG.BIN COPY.BIN",
     {"image yes", "create ok", "items 8192: 0 1 2 3", "write yes", "read back yes",
      "items 8192: 0 1 2 3", "items 8192: 8A 8B 8C 8D", "delete yes"}},
    {"write_through_a_read_only_handle_fails",
     "WRITEIMAGE KEEP.BIN",
     {"write no", "size 10", "items 2: 0 1 2 3", "items 0: A5 A5 A5 A5"}},
    {"keyboard_buffer_flush_and_keys_discard_empty_it_and_keep_the_interrupt_flag",
     "KEYBOARD",
     {"keys waiting yes", "after the flush no, interrupts on yes",
      "flushed with interrupts off: no, they stayed off yes",
      "discarded: keys waiting no, break flag 1, interrupts on yes"}},
    {"screen_size_from_the_bios_only_when_sensible",
     "SCREENSIZE",
     {"80 25: 80x25", "40 25: 40x25", "132 60: 132x60", "80 50: 80x50", "39 25: 80x25",
      "133 25: 80x25", "0 25: 80x25", "80 24: 80x25", "80 61: 80x25", "80 1: 80x25",
      "40 256: 40x25", "255 50: 80x50"}},
    {"delay_follows_the_pit_across_counter_wraps",
     "CLOCK",
     {"clock_ms counts the delay yes", "BIOS ticks agree yes", "delay of 0 returns at once yes"}},
};

// BIG.BIN holds byte i % 251 at offset i, so each half starts with a different byte.
std::string big_file(void) {
    std::string bytes;
    // 70000 bytes are two halves of 32768 and a rest of 4464, which reads as 1116 items of 4.
    for (int i = 0; i < 70000; ++i) {
        // The second half starts with 32768 % 251 = 138 (8A) and the rest with 65536 % 251 = 25
        // (19), the values the table expects.
        bytes.push_back(static_cast<char>(i % 251));
    }
    return bytes;
}

std::string ten_file(void) {
    std::string bytes;
    for (int i = 0; i < 10; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    return bytes;
}

// The redirection and the later comparison both take the name from here, so they can't drift
// apart. Case 7 writes P7.TXT, which fits DOS's 8.3 names.
std::string output_file(size_t i) {
    return "P" + std::to_string(i) + ".TXT";
}

const char CONSOLE_SCREEN[] = "CONSOLE.TXT";

// The last line gets a line end too, and an empty string becomes a bare CR LF, which is how the
// screen dump shows a blank row.
std::string crlf_lines(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// probe_console's steps, then the line "out" through standard output: the first scroll is the
// console's own (a line feed on row 25), the second the one DOS makes for "out"'s line end.
std::string expected_console_screen(void) {
    // The probe counts rows from 1 and two scrolls move everything up, so text written on row r
    // ends at index r - 3: "Erase" goes from row 10 to index 7. What stood on rows 1 and 2 is
    // gone.
    std::vector<std::string> rows(25);
    rows[7] = "Erase   :";
    rows[8] = "\x1F        X";
    rows[9] = "   cab";
    rows[10] = "q";
    rows[11] = std::string(78, ' ') + "ab";
    rows[12] = "c";
    rows[13] = "  z";
    rows[22] = "last";
    // "end" starts below the end of "last", at column 5, and "out" follows it directly because DOS
    // continues from the cursor the console left.
    rows[23] = "    endout";
    std::vector<std::string> dump = {"mode 03 80x25"};
    dump.insert(dump.end(), rows.begin(), rows.end());
    dump.push_back("cursor 1 25");
    // A single attribute is expected for the whole screen, so the rows brought in by the scrolls
    // must have it as well.
    dump.push_back("attribute 07");
    return crlf_lines(dump);
}

class DosPlatformUnderDosbox : public testing::Test {
  protected:
    // Both suites of this file share the one run.
    static void SetUpTestSuite() {
        // GoogleTest calls this once for each suite, and the derived suite inherits it. Without
        // the check DOSBox would run a second time.
        if (session_ != nullptr) {
            return;
        }
        session_ = std::make_unique<DosboxSession>(
            testsupport::fresh_process_folder(DOSBOX_TEST_TMP, "platform"));
        session_->copy_in(PROBE_EXE_FILE, "PROBE.EXE");
        session_->copy_in(SCREEN_COM_FILE, "SCREEN.COM");
        session_->write_file("TEN.BIN", ten_file());
        session_->write_file("BIG.BIN", big_file());
        session_->write_file("EMPTY.BIN", "");
        // The case that writes through a read-only handle gets its own file, so a write that did
        // go through would not disturb the cases that use TEN.BIN.
        session_->write_file("KEEP.BIN", ten_file());
        for (size_t i = 0; i < std::size(CASES); ++i) {
            session_->add_command(std::string("PROBE.EXE ") + CASES[i].command + " > " +
                                  output_file(i));
        }
        // The order matters: the mode is set first, the probe then writes to the real screen
        // without redirection, and the dump is taken before another program can write there.
        session_->add_command("SCREEN.COM L25");
        session_->add_command("PROBE.EXE CONSOLE");
        session_->add_command(std::string("SCREEN.COM D ") + CONSOLE_SCREEN);
        // The result is kept rather than asserted here, so that SetUp can report the problem in
        // each test.
        ran_ = session_->run(DOSBOX_TIMEOUT_SECONDS, &problem_);
    }

    // A fatal failure in SetUp keeps the test body from running, so no output file is compared
    // after a failed run.
    void SetUp() override { ASSERT_TRUE(ran_) << problem_; }

    static std::unique_ptr<DosboxSession> session_;
    static bool ran_;
    static std::string problem_;
};

std::unique_ptr<DosboxSession> DosPlatformUnderDosbox::session_;
bool DosPlatformUnderDosbox::ran_ = false;
std::string DosPlatformUnderDosbox::problem_;

// The parameter is an index into CASES, from which both the output file and the expected lines
// follow.
class ProbeOutput : public DosPlatformUnderDosbox, public testing::WithParamInterface<size_t> {};

TEST_P(ProbeOutput, PrintsWhatTheOperationsDid) {
    // The whole file is compared, so a missing, extra or reordered line fails as well as a wrong
    // one.
    EXPECT_EQ(session_->read_file(output_file(GetParam())), crlf_lines(CASES[GetParam()].lines));
}

INSTANTIATE_TEST_SUITE_P(Probes, ProbeOutput, testing::Range<size_t>(0, std::size(CASES)),
                         [](const testing::TestParamInfo<size_t> &info) {
                             // The case name replaces the default numeric suffix, so a failure
                             // names the operation.
                             return std::string(CASES[info.param].name);
                         });

TEST_F(DosPlatformUnderDosbox, ConsoleWriteRulesAndStandardOutputShareTheCursor) {
    EXPECT_EQ(session_->read_file(CONSOLE_SCREEN), expected_console_screen());
}

} // namespace
