// MORVI.EXE asks for a job's confirmation through the BIOS: a key typed before the question
// never answers it, and no key ever comes from standard input.
#ifdef MORVI_EXE_FILE
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/vpc/morvi_exe_rig.h"

namespace {

using vpctest::ExeRun;

// Runs MORVI.EXE on the rig with a job that demands confirmation, and checks that only a key
// pressed at the question decides. The fixture writes an image and a job naming it with its
// checksum; run_job() then supplies keys at two moments, before the program starts and when it
// waits. The tests judge by status, last output line and whether the 8042 or the EC was written.
const char IMAGE[] = "EC.BIN";
const size_t IMAGE_SIZE = 65536;

class MorviExeConfirm : public vpctest::MorviExeFolder {
  protected:
    // The base class goes first, as it prepares the folder. The checksum command names the image
    // without a folder, so the current directory must be where write_host_file() puts it.
    void SetUp() override {
        MorviExeFolder::SetUp();
        write_host_file(IMAGE, pattern(IMAGE_SIZE, 5));
        std::string sum;
        if (FILE *pipe = ::popen((std::string("/usr/bin/sha256sum ") + IMAGE).c_str(), "r")) {
            char text[80] = {};
            // sha256sum prints 64 hex digits before the file's name, and only those go into the
            // job.
            sum = std::fgets(text, sizeof text, pipe) != nullptr ? std::string(text, 64) : "";
            ::pclose(pipe);
        }
        const std::string job =
            std::string("image = ") + IMAGE + "\r\nsha256 = " + sum + "\r\nconfirm = yes\r\n";
        write_host_file("EC.JOB", std::vector<uint8_t>(job.begin(), job.end()));
    }

    static ExeRun run_job(const std::string &typeahead, const std::string &keys) {
        sim::MachineConfig config;
        config.keys_pressed = keys;
        vpc::RigSettings settings;
        settings.typeahead = typeahead;
        return run_exe({"/J:EC.JOB"}, config, settings);
    }
};

// Enter typed ahead is dropped: the rig then finds the program waiting with no key to give.
TEST_F(MorviExeConfirm, AnEnterTypedAheadDoesNotFlash) {
    const ExeRun run = run_job("\r", "");
    EXPECT_EQ(run.status, vpc::EXIT_RIG_FAULT);
    // Reaching this wait proves that the typed Enter was discarded; had it been taken as the
    // answer, the flash would have begun.
    EXPECT_EQ(run.rig->fault_message().rfind("the program waits for a key (INT 16h AH=00h)", 0), 0u)
        << run.rig->fault_message();
    EXPECT_EQ(writes_to_kbc_or_ec(run.rig->machine().bus()), 0u);
}

struct KeyCase {
    const char *name;
    std::string typeahead;
    std::string keys;
    int status;
    std::string last_line;
};

// Y flashes, Esc and N cancel, any other key (Enter among them) is no answer; keys typed ahead
// answer nothing.
const KeyCase KEY_CASES[] = {
    {"y", "", "y", 0, "EC rom flash ok. Please remove all power source to reset EC."},
    {"upper_case_y_after_typeahead",
     "\x1b"
     "n",
     "Y", 0, "EC rom flash ok. Please remove all power source to reset EC."},
    {"esc_after_typed_y", "y", "\x1b", 2, "Cancelled."},
    {"n", "", "n", 2, "Cancelled."},
    {"enter_and_others_ignored", "", "\rq y", 0,
     "EC rom flash ok. Please remove all power source to reset EC."},
};

TEST_F(MorviExeConfirm, TheKeyPressedAtTheQuestionDecides) {
    for (const KeyCase &c : KEY_CASES) {
        SCOPED_TRACE(c.name);
        const ExeRun run = run_job(c.typeahead, c.keys);
        EXPECT_EQ(run.status, c.status) << run.rig->fault_message();
        EXPECT_EQ(last_line(run.out), c.last_line);
        EXPECT_EQ(run.out.find("Press Y"), std::string::npos) << "the question is on the screen";
        EXPECT_EQ(writes_to_kbc_or_ec(run.rig->machine().bus()) > 0, c.status == 0);
    }
}

} // namespace
#endif
