/*
 * Starts a simulator program as a child process in a folder of the running test, then turns the
 * files it leaves there into values a test can compare. A run flows one way: run_sim builds the
 * argument list, run_program forks, drains the pipes and waits, and only then are screen, trace
 * and flash read back. Simulator files and in-process machines both end up as the same TraceLine
 * lists, so the filters and counters below serve either. Old flash contents have to be given
 * before run_sim, since they add to the run's options.
 */
#include "tests/support/sim_runner.h"

#include "sim/fault.h"
#include "sim/host_file.h"
#include "tests/support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// A file that cannot be opened gives no lines rather than an error, so a run that wrote no screen
// shows up as an empty list.
std::vector<std::string> read_lines(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

std::string read_text(const std::string &path) {
    std::vector<uint8_t> bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// Takes lines such as "1520 W 0066 9F x3" or, without time and count, "W 0066 9F". The second form
// leaves time_us 0 and sets repeat to 1.
std::vector<TraceLine> parse_trace(const std::vector<std::string> &lines) {
    std::vector<TraceLine> trace;
    for (const std::string &line : lines) {
        TraceLine entry{};
        char repeat_text[32] = "";
        unsigned port = 0;
        unsigned value = 0;
        const char *access = line.c_str();
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
            char *end = nullptr;
            entry.time_us = std::strtoull(access, &end, 10);
            // strtoull stops at the blank after the time; one further is the direction letter that
            // sscanf's %c must meet, as %c does not skip blanks.
            access = end + 1;
        }
        int fields =
            std::sscanf(access, "%c %4x %2x %31s", &entry.direction, &port, &value, repeat_text);
        if (fields < 3) {
            // The failure does not end the test, so the remaining lines are still parsed.
            ADD_FAILURE() << "unreadable trace line: " << line;
            continue;
        }
        entry.port = static_cast<uint16_t>(port);
        entry.value = static_cast<uint8_t>(value);
        // The count's text is "x3", so the number begins one character in.
        entry.repeat = fields == 4 ? std::strtoull(repeat_text + 1, nullptr, 10) : 1;
        trace.push_back(entry);
    }
    return trace;
}

// Reads until end of file or an error, and closes fd itself; the caller must not close it again.
std::string read_pipe(int fd) {
    std::string text;
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0) {
        text.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
    return text;
}

} // namespace

// Must be called while a test is running: outside one, the folder helper aborts the program.
std::string test_folder() {
    return fresh_test_folder(MORVI_TEST_TMP);
}

std::vector<uint8_t> read_file(const std::string &path) {
    std::vector<uint8_t> bytes;
    sim::read_host_file(path, bytes);
    return bytes;
}

void write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    EXPECT_TRUE(sim::write_host_file(path, bytes)) << path;
}

// Besides the program's own exit status, the result can be -1 (no pipes), 126 (working folder not
// entered), 127 (program not started) or 128 plus the signal that ended it, so signal 9 gives 137.
int run_program(const std::vector<std::string> &argv, std::string *out, std::string *err,
                const std::string &working_folder) {
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        close(out_pipe[0]);
        close(err_pipe[0]);
        if (!working_folder.empty() && chdir(working_folder.c_str()) != 0) {
            // _exit leaves the child without running the test program's exit handlers or flushing
            // stdio buffers copied by fork.
            _exit(126);
        }
        std::vector<char *> args;
        for (const std::string &arg : argv) {
            args.push_back(const_cast<char *>(arg.c_str()));
        }
        args.push_back(nullptr);
        // execv searches no PATH, and a relative program path is resolved from working_folder, as
        // chdir came first.
        execv(args[0], args.data());
        _exit(127);
    }
    // The parent has to drop its write ends, or read_pipe would never see end of file.
    close(out_pipe[1]);
    close(err_pipe[1]);
    // Both pipes are drained before waiting; stderr is small, so reading stdout first is safe.
    std::string out_text = read_pipe(out_pipe[0]);
    std::string err_text = read_pipe(err_pipe[0]);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    if (out != nullptr) {
        *out = out_text;
    }
    if (err != nullptr) {
        *err = err_text;
    }
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

std::string run_folder(const SimRun &run) {
    std::string folder = test_folder() + "/" + run.run_name;
    std::filesystem::create_directories(folder);
    return folder;
}

// The output paths are built from the folder and then used by a child that has changed into it, so
// the test root has to be an absolute path.
SimResult run_sim(const SimRun &run) {
    std::string folder = run_folder(run);
    // The tool runs in the folder, so the file name it prints stays short: IMAGE.BIN.
    std::string image_path = "IMAGE.BIN";
    if (run.write_image) {
        write_file(folder + "/" + image_path, run.image);
    }
    std::vector<std::string> argv = {MORVI_SIM_PATH};
    // A small flash keeps the flash file small; tests that need more say so.
    if (std::find(run.options.begin(), run.options.end(), "--flash-size") == run.options.end()) {
        argv.insert(argv.end(), {"--flash-size", std::to_string(DEFAULT_TEST_FLASH_SIZE)});
    }
    argv.insert(argv.end(), run.options.begin(), run.options.end());
    argv.insert(argv.end(), {"--screen", folder + "/screen.txt", "--trace", folder + "/trace.txt",
                             "--flash-out", folder + "/flash.bin"});
    if (run.redirect_stdout) {
        argv.insert(argv.end(), {"--stdout", folder + "/stdout.txt"});
    }
    if (run.trace_times) {
        argv.push_back("--trace-times");
    }
    argv.push_back("--");
    for (const std::string &arg : run.tool_args) {
        // Only an argument that is exactly "@IMAGE" is replaced; one that merely contains it
        // passes unchanged.
        argv.push_back(arg == "@IMAGE" ? image_path : arg);
    }
    SimResult result;
    result.image_path = image_path;
    result.status = run_program(argv, nullptr, &result.stderr_text, folder);
    result.screen = read_lines(folder + "/screen.txt");
    if (run.redirect_stdout) {
        result.stdout_text = read_text(folder + "/stdout.txt");
    }
    result.trace = parse_trace(read_lines(folder + "/trace.txt"));
    result.flash = read_file(folder + "/flash.bin");
    return result;
}

std::vector<TraceLine> trace_of(const sim::Machine &machine) {
    std::vector<TraceLine> trace;
    for (const sim::TraceEntry &entry : machine.bus().trace()) {
        // Here the time is filled in for each entry, whereas a trace read from a file has it only
        // when the run asked for times.
        trace.push_back(TraceLine{entry.write ? 'W' : 'R', entry.port, entry.value, entry.repeat,
                                  entry.time_us});
    }
    return trace;
}

std::vector<uint8_t> command_bytes(const std::vector<TraceLine> &trace, uint16_t command_port) {
    std::vector<uint8_t> bytes;
    for (const TraceLine &line : trace) {
        if (line.direction == 'W' && line.port == command_port) {
            // A folded entry is spread out again: value 9F with repeat 3 adds three bytes 9F.
            bytes.insert(bytes.end(), line.repeat, line.value);
        }
    }
    return bytes;
}

uint64_t count_accesses(const std::vector<TraceLine> &trace, char direction, uint16_t port) {
    uint64_t count = 0;
    for (const TraceLine &line : trace) {
        if (line.direction == direction && line.port == port) {
            count += line.repeat;
        }
    }
    return count;
}

std::string trace_lines(const std::vector<TraceLine> &trace, const std::vector<uint16_t> &ports) {
    std::string text;
    for (const TraceLine &line : trace) {
        if (!ports.empty() && std::find(ports.begin(), ports.end(), line.port) == ports.end()) {
            continue;
        }
        char entry[16];
        std::snprintf(entry, sizeof entry, "%c %04X %02X\n", line.direction, line.port, line.value);
        text += entry;
    }
    return text;
}

std::string trace_text(const std::vector<TraceLine> &trace, const std::vector<uint16_t> &ports) {
    std::string text;
    for (const TraceLine &line : trace) {
        if (!ports.empty() && std::find(ports.begin(), ports.end(), line.port) == ports.end()) {
            continue;
        }
        // Holds the nine fixed characters and the terminator; the count, which has no fixed width,
        // is appended outside it.
        char entry[40];
        std::snprintf(entry, sizeof entry, "%c %04X %02X", line.direction, line.port, line.value);
        text += entry;
        text += line.repeat > 1 ? " x" + std::to_string(line.repeat) + "\n" : "\n";
    }
    return text;
}

sim::MachineConfig config_with(const std::vector<std::string> &faults) {
    sim::MachineConfig config;
    config.flash_size = DEFAULT_TEST_FLASH_SIZE;
    for (const std::string &text : faults) {
        sim::Fault fault{};
        std::string error;
        EXPECT_TRUE(sim::parse_fault(text, fault, error)) << error;
        config.faults.push_back(fault);
    }
    return config;
}

std::vector<uint8_t> old_flash_pattern(size_t size) {
    std::vector<uint8_t> flash = pattern_image(size);
    for (uint8_t &byte : flash) {
        // XOR with a nonzero constant changes every byte. Unlike pattern_image, the result can
        // hold 0xFF: byte 60 is 0xA5 there and 0xFF here.
        byte = static_cast<uint8_t>(byte ^ 0x5A);
    }
    return flash;
}

void give_old_flash(SimRun &run, const std::vector<uint8_t> &flash) {
    write_file(run_folder(run) + "/old_flash.bin", flash);
    // The bare name works because the simulator runs in the run's folder. That folder comes from
    // run_name, so set the name before this call.
    run.options.insert(run.options.end(), {"--flash-in", "old_flash.bin"});
}

std::vector<uint8_t> run_file(const SimRun &run, const std::string &name, bool *exists) {
    const std::string path = run_folder(run) + "/" + name;
    if (exists != nullptr) {
        *exists = std::filesystem::exists(path);
    }
    // Missing and empty files both give an empty vector; only *exists tells them apart.
    return std::filesystem::exists(path) ? read_file(path) : std::vector<uint8_t>{};
}

std::vector<uint8_t> pattern_image(size_t size) {
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < size; ++i) {
        // The first term alone would repeat every 255 bytes. Adding i / 251 shifts it by one each
        // 251 bytes, so the sequence comes round after 21335 bytes (251 * 85), which does not
        // divide a 64K block. For i = 251: (1757 + 1) % 255 = 228.
        image[i] = static_cast<uint8_t>((i * 7 + i / 251) % 255); // 0..254
    }
    return image;
}

} // namespace testsupport
