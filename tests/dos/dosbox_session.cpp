/*
 * Runs a list of DOS commands in a DOSBox child process and hands back the files they leave. Files
 * and commands are gathered first; run then writes the configuration and the batch file, starts
 * DOSBox and waits for it with a time limit. Results travel through the host folder that DOSBox
 * mounts as C:, so read_file is of use for them after run.
 */
#include "dosbox_session.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The highest status a capture tells apart; from 6 up the file reads "6 or more".
const int HIGHEST_STATUS = 5;
const char RUN_BATCH[] = "RUN.BAT";

// The marker lets a caller tell a file that cannot be opened from an empty one, which gives an
// empty string.
std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "<missing>";
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Quiet, fast and without sound devices; nothing that needs a display.
const char CONFIG_HEAD[] = "[sdl]\noutput=surface\nusescancodes=false\n"
                           "[dosbox]\nmachine=svga_s3\nmemsize=16\n"
                           "[cpu]\ncore=normal\ncycles=max\n"
                           "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
                           "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\n";

} // namespace

DosboxSession::DosboxSession(const std::string &folder) : folder_(folder) {
    // Deletes whatever the folder held, so that no result of an earlier run can pass for a new
    // one; give it a folder that may be lost.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ + "/c");
}

void DosboxSession::copy_in(const std::string &host_file, const std::string &dos_name) {
    std::filesystem::copy_file(host_file, folder_ + "/c/" + dos_name,
                               std::filesystem::copy_options::overwrite_existing);
}

void DosboxSession::write_file(const std::string &dos_name, const std::string &contents) {
    std::ofstream(folder_ + "/c/" + dos_name, std::ios::binary) << contents;
}

void DosboxSession::add_command(const std::string &line) {
    commands_.push_back(line);
}

// DOSBox opens a redirection even when the IF before it is false, so one GOTO chain per capture
// instead of a row of "IF ERRORLEVEL n ECHO n>FILE".
void DosboxSession::add_status_capture(const std::string &dos_name) {
    std::string label = "S" + std::to_string(++captures_);
    commands_.push_back("IF ERRORLEVEL " + std::to_string(HIGHEST_STATUS + 1) + " GOTO " + label +
                        "_MORE");
    // IF ERRORLEVEL n holds for n and above, so the tests go downward: status 3 fails those for 6,
    // 5 and 4 and jumps at 3. Upward, any status from 1 on would be taken for 1.
    for (int status = HIGHEST_STATUS; status >= 1; --status) {
        commands_.push_back("IF ERRORLEVEL " + std::to_string(status) + " GOTO " + label + "_" +
                            std::to_string(status));
    }
    commands_.push_back("ECHO 0>" + dos_name);
    // Without this jump the batch would run on into the next branch and overwrite the file.
    commands_.push_back("GOTO " + label);
    commands_.push_back(":" + label + "_MORE");
    commands_.push_back("ECHO " + std::to_string(HIGHEST_STATUS + 1) + " or more>" + dos_name);
    commands_.push_back("GOTO " + label);
    for (int status = HIGHEST_STATUS; status >= 1; --status) {
        commands_.push_back(":" + label + "_" + std::to_string(status));
        commands_.push_back("ECHO " + std::to_string(status) + ">" + dos_name);
        commands_.push_back("GOTO " + label);
    }
    commands_.push_back(":" + label);
}

// DOSBox keeps only the first 4 KiB of [autoexec], so the commands go into a batch file on C:.
std::string DosboxSession::config(void) const {
    // CALL brings control back from the batch file, so that EXIT is reached and DOSBox ends.
    return std::string(CONFIG_HEAD) + "[autoexec]\nMOUNT C \"" + folder_ + "/c\"\nC:\n" + "CALL " +
           RUN_BATCH + "\nEXIT\n";
}

std::string DosboxSession::batch(void) const {
    std::string text = "@ECHO OFF\r\n";
    for (const std::string &line : commands_) {
        text += line + "\r\n";
    }
    return text;
}

// A nonzero exit status or death by a signal also counts as failure. problem is set on failure and
// left alone on success.
bool DosboxSession::run(int timeout_seconds, std::string *problem) {
    std::string config_path = folder_ + "/dosbox.conf";
    std::ofstream(config_path) << config();
    write_file(RUN_BATCH, batch());
    std::string log_path = folder_ + "/dosbox.log";
    pid_t child = fork();
    if (child < 0) {
        *problem = "fork failed";
        return false;
    }
    if (child == 0) {
        FILE *log = freopen(log_path.c_str(), "w", stdout);
        if (log != nullptr) {
            dup2(fileno(log), STDERR_FILENO);
        }
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("HOME", folder_.c_str(), 1); // DOSBox writes its own settings file there
        if (chdir(folder_.c_str()) == 0) {
            execl(DOSBOX_PROGRAM, "dosbox", "-conf", config_path.c_str(), nullptr);
        }
        // Reached when chdir or execl fails; 127 makes the parent report a failure. _exit skips
        // the exit handlers and stream buffers copied from the parent.
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    int wait_status = 0;
    // WNOHANG gives 0 while the child still runs, so the loop can check the deadline about every
    // 20 ms.
    while (waitpid(child, &wait_status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Collects the killed child, which would otherwise stay behind as a zombie.
            waitpid(child, &wait_status, 0);
            *problem = "DOSBox did not finish within " + std::to_string(timeout_seconds) + " s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0) {
        *problem =
            std::string("DOSBox (") + DOSBOX_PROGRAM + ") failed; its log:\n" + slurp(log_path);
        return false;
    }
    return true;
}

std::string DosboxSession::read_file(const std::string &dos_name) const {
    return slurp(folder_ + "/c/" + dos_name);
}
