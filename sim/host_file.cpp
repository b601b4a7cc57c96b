/*
 * Reads, writes and checks whole files on the host, using standard streams for the contents and
 * POSIX calls for type, access and size. The functions share no state and report failure by
 * returning false; only the input check also puts the reason into words.
 */
#include "sim/host_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

bool read_host_file(const std::string &path, std::vector<uint8_t> &bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Keeps bytes from an earlier use of the vector from passing for this file's contents.
        bytes.clear();
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool write_host_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

namespace {

// An empty result means a regular file. The mode comes from stat, which follows symbolic links, so
// a link is judged by its target.
std::string file_type_problem(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "is a directory";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "is a device, not a file";
    }
    if (S_ISFIFO(mode)) {
        return "is a FIFO, not a file";
    }
    if (S_ISSOCK(mode)) {
        return "is a socket, not a file";
    }
    return S_ISREG(mode) ? "" : "is not a regular file";
}

} // namespace

bool check_input_file(const std::string &path, std::string &problem) {
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0) {
        // An empty path never reaches stat, so errno says nothing about it and it needs its own
        // test.
        problem = errno == ENOENT || path.empty()
                      ? "does not exist"
                      : std::string("cannot be found (") + std::strerror(errno) + ")";
        return false;
    }
    problem = file_type_problem(status.st_mode);
    if (!problem.empty()) {
        return false;
    }
    // O_NONBLOCK: should the name have become a FIFO since the stat, the open still returns.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    // stat can succeed on a file this process may not read, so only the open reveals a permission
    // problem.
    if (descriptor < 0) {
        problem = std::string("cannot be read (") + std::strerror(errno) + ")";
        return false;
    }
    ::close(descriptor);
    return true;
}

bool host_file_size(const std::string &path, uint64_t &size) {
    struct stat status {};
    // On failure size keeps the caller's value.
    if (::stat(path.c_str(), &status) != 0) {
        return false;
    }
    size = static_cast<uint64_t>(status.st_size);
    return true;
}

} // namespace sim
