// morvi-sim as a program: its exit status, its own messages, --live without a terminal.
#include <gtest/gtest.h>

#include "tests/support/test_folder.h"
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

// The tests start the simulator as a separate process through the shell and judge it by exit
// status and by the files it leaves. Each test takes a folder, passes it to run_sim, which sends
// both output streams there, and then reads the results back with contents. The folder path is
// placed between single quotes, so it must not contain one.
std::string folder() {
    return testsupport::fresh_test_folder(MORVI_TEST_TMP);
}

// A file that cannot be opened gives an empty string.
std::string contents(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Runs morvi-sim with its streams in files of dir; the arguments are shell words, quoted here.
int run_sim(const std::string &dir, const std::string &arguments) {
    const std::string command = std::string("'") + MORVI_SIM_PATH + "' " + arguments + " >'" + dir +
                                "/out.txt' 2>'" + dir + "/err.txt' </dev/null";
    // std::system returns a wait status, not the exit code, so it has to be decoded first; -1 lies
    // outside the range of real exit statuses and matches no expectation here.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PlatformSimMain, ExitsWithTheToolsStatusAndWritesAnEmptyTrace) {
    const std::string dir = folder();
    EXPECT_EQ(run_sim(dir, "--trace '" + dir + "/trace.txt' --screen '" + dir + "/screen.txt'"), 1);
    EXPECT_EQ(contents(dir + "/trace.txt"), "");
    EXPECT_NE(contents(dir + "/screen.txt").find("Usage: morvi filename Option\n"),
              std::string::npos);
    EXPECT_EQ(contents(dir + "/out.txt"), "");
    EXPECT_EQ(contents(dir + "/err.txt"), "");
}

TEST(PlatformSimMain, BadOptionIs64WithAMessage) {
    const std::string dir = folder();
    EXPECT_EQ(run_sim(dir, "--ec-pair 7 -- X"), 64);
    EXPECT_EQ(contents(dir + "/err.txt"), "morvi-sim: --ec-pair takes a number from 0 to 2, not "
                                          "\"7\"\nRun with --help for more information.\n");
}

TEST(PlatformSimMain, LiveDrawsIntoAPipeAndStillPrintsTheScreen) {
    const std::string dir = folder();
    // With the tool's own output sent to a file by --stdout, out.txt holds the live frames and the
    // final screen, and each can be checked apart from the tool's text.
    EXPECT_EQ(run_sim(dir, "--live --stdout '" + dir + "/stdout.txt' -- NONE.BIN"), 2);
    const std::string out = contents(dir + "/out.txt");
    EXPECT_EQ(out.rfind("\x1b[2J", 0), 0u);
    EXPECT_NE(out.find("\x1b[26;1H"), std::string::npos);
    EXPECT_NE(out.find("\ncursor 1 1\n"), std::string::npos);
    EXPECT_NE(contents(dir + "/stdout.txt").find("ERROR!! File NONE.BIN does not exist.\r\n"),
              std::string::npos);
}

TEST(PlatformSimMain, AnOutputThatCannotBeWrittenIs74) {
    const std::string dir = folder();
    // The test never creates the subfolder none, so the flash image has nowhere to go.
    EXPECT_EQ(run_sim(dir, "--flash-size 65536 --flash-out '" + dir + "/none/flash.bin'"), 74);
    EXPECT_NE(contents(dir + "/err.txt").find("none/flash.bin"), std::string::npos);
}

} // namespace
