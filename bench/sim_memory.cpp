/*
 * Runs the simulator as a child process on images of increasing size and reports its time, trace
 * size and peak memory. For each size a fresh folder is made, the image written, the child run and
 * waited for, the trace measured and the folder removed. The kernel's figure for the child can
 * include the parent's memory at the fork, so both are recorded and compared when the table is
 * written. The goal is judged on the last row alone.
 */
#include "bench/sim_memory.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/host_speed.h"
#include "bench/report_format.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

constexpr uint64_t BYTES_PER_KIB = 1024;
constexpr double BYTES_PER_MIB = 1 << 20;
constexpr double BYTES_PER_MB = 1e6;
constexpr int EXIT_EXEC_FAILED = 127;

std::string size_label(uint32_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

// The first two fields of statm are the total and the resident size in pages, hence the page size:
// 2,000 pages of 4,096 bytes are 8,192,000 bytes. If the file cannot be read the result is 0.
uint64_t own_resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0;
    uint64_t resident = 0;
    statm >> size >> resident;
    return resident * uint64_t(::sysconf(_SC_PAGESIZE));
}

// Above ours at the fork, the figure is the child's own.
bool own_peak(const ChildRun &run) {
    return run.peak_resident_bytes > run.parent_resident_bytes;
}

fs::path memory_folder(const std::string &work, uint32_t size) {
    return fs::path(work) / ("memory_" + std::to_string(size >> 20));
}

// Throws on failure, so the child is not timed on a missing or short image.
void write_memory_image(const fs::path &folder, uint32_t size) {
    if (!write_speed_image((folder / "IMAGE.BIN").string(), size)) {
        throw std::runtime_error("cannot write the image into " + folder.string());
    }
}

} // namespace

ChildRun run_child(const std::string &program, const std::vector<std::string> &arguments,
                   const std::string &folder) {
    // Built before the fork, so the child has nothing to allocate. The pointers refer to the
    // caller's strings, which outlive the call, and execv needs the closing null.
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &argument : arguments) {
        argv.push_back(const_cast<char *>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ChildRun run;
    run.parent_resident_bytes = own_resident_bytes();
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("cannot start " + program);
    }
    // The child leaves through _exit, so buffered output inherited from the parent is not written
    // twice. It changes folder before the exec, so a relative program path is looked up inside
    // that folder. A failed setup or exec is seen by the parent as exit status 127.
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (::chdir(folder.c_str()) != 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0) {
            ::_exit(EXIT_EXEC_FAILED);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(EXIT_EXEC_FAILED);
    }
    int status = 0;
    struct rusage usage {};
    // wait4 gives the usage of this child, whereas the total over all children would keep the peak
    // of an earlier, larger one.
    if (::wait4(child, &status, 0, &usage) != child) {
        throw std::runtime_error("lost " + program);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // A child ended by a signal has no exit status and gets -1, so it cannot pass for a success.
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.seconds = took.count();
    run.peak_resident_bytes = uint64_t(usage.ru_maxrss) * BYTES_PER_KIB; // Linux gives KiB
    return run;
}

MemoryRow run_traced(const std::string &morvi_sim, const std::string &folder,
                     uint32_t image_bytes) {
    write_memory_image(folder, image_bytes);
    MemoryRow row;
    row.image_bytes = image_bytes;
    // The file names are relative and resolve in folder, where the image has just been written
    // under the same name.
    row.run = run_child(
        morvi_sim, {"--trace", "trace.txt", "--screen", "screen.txt", "--", "IMAGE.BIN"}, folder);
    const fs::path trace = fs::path(folder) / "trace.txt";
    // A run that failed before opening its trace gives 0 here, where file_size would throw.
    row.trace_bytes = fs::exists(trace) ? fs::file_size(trace) : 0;
    fs::remove(trace); // the traces run to a gigabyte
    return row;
}

std::vector<MemoryRow> measure_sim_memory(const std::string &morvi_sim, const std::string &work) {
    std::vector<MemoryRow> rows;
    // Smallest first: the goal and the closing sentence of the section read the last row as the
    // largest image.
    for (uint32_t size : MEMORY_IMAGE_SIZES) {
        const fs::path folder = memory_folder(work, size);
        // Clears what an interrupted run may have left, so that an old trace is not measured as a
        // new one.
        fs::remove_all(folder);
        fs::create_directories(folder);
        rows.push_back(run_traced(morvi_sim, folder.string(), size));
        fs::remove_all(folder);
    }
    return rows;
}

bool memory_goal_met(const std::vector<MemoryRow> &rows) {
    // No rows, or a failed flash, miss the goal however little memory was used; a peak equal to
    // the goal misses it too.
    return !rows.empty() && rows.back().run.exit_status == 0 &&
           rows.back().run.peak_resident_bytes < SIM_MEMORY_GOAL_BYTES;
}

void write_memory_section(std::ostream &out, const std::vector<MemoryRow> &rows) {
    out << "| image | exit status | wall time | simulated MiB per second | trace file | peak "
           "resident memory | ours at the fork |\n|---|---:|---:|---:|---:|---:|---:|\n";
    for (const MemoryRow &row : rows) {
        // The speed is simulated MiB over wall time, so 16 MiB in 8 s prints 2.00. A peak no
        // higher than the parent's memory at the fork is only an upper bound for the child and is
        // marked "at most".
        out << "| " << size_label(row.image_bytes) << " | " << row.run.exit_status << " | "
            << fixed(row.run.seconds, 2) << " s | "
            << fixed(row.image_bytes / BYTES_PER_MIB / row.run.seconds, 2) << " | "
            << fixed(row.trace_bytes / BYTES_PER_MB, 1) << " MB | "
            << (own_peak(row.run) ? "" : "at most ")
            << fixed(row.run.peak_resident_bytes / BYTES_PER_MB, 1) << " MB | "
            << fixed(row.run.parent_resident_bytes / BYTES_PER_MB, 1) << " MB |\n";
    }
    out << "\nGoal: a 16 MiB flash with `--trace` and `--screen` under "
        << fixed(SIM_MEMORY_GOAL_BYTES / BYTES_PER_MB, 0) << " MB of resident memory. Measured: "
        << (rows.empty() ? std::string("nothing")
                         : fixed(rows.back().run.peak_resident_bytes / BYTES_PER_MB, 1) + " MB")
        << "; " << verdict(memory_goal_met(rows)) << ".\n\n";
}

} // namespace bench
