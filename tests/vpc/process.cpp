/*
 * Runs a child process to its end and returns its exit status and both output streams. The streams
 * go through two files in the child's directory, so the parent can simply wait and read them
 * afterwards, with no pipe that could fill up. Two runs must not share a directory at the same
 * time, as the file names are fixed.
 */
#include "tests/vpc/process.h"

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace vpctest {

namespace {

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

ProcessResult run_process(const std::string &directory, const std::vector<std::string> &argv) {
    const std::string out_path = directory + "/.process-stdout";
    const std::string err_path = directory + "/.process-stderr";
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char *> args;
        for (const std::string &arg : argv) {
            args.push_back(const_cast<char *>(arg.c_str()));
        }
        args.push_back(nullptr);
        // Opened before chdir, because a relative directory is meant from the parent's current
        // one.
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || chdir(directory.c_str()) != 0) {
            // _exit leaves the test process's inherited buffers and exit handlers alone.
            _exit(127);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // No PATH search; a relative program path is taken from the new directory.
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        return {-1, "", "cannot run " + argv[0]};
    }
    ProcessResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out_path),
                         slurp(err_path)};
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    return result;
}

} // namespace vpctest
