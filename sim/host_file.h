// Whole host files as bytes, for the simulator's inputs and outputs and the programs around it.
#ifndef MORVI_SIM_HOST_FILE_H
#define MORVI_SIM_HOST_FILE_H

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// False when the file cannot be opened or a read fails; bytes then holds what was read.
bool read_host_file(const std::string &path, std::vector<uint8_t> &bytes);
// False when the file cannot be created or a write fails.
bool write_host_file(const std::string &path, const std::vector<uint8_t> &bytes);

// True when path names a regular file that can be opened for reading. Otherwise false, and
// problem says why in words that follow the quoted name ("\"x\" is a directory"). Never blocks:
// a FIFO or a device is refused from its file type, before anything opens it.
bool check_input_file(const std::string &path, std::string &problem);

// The size of the file at path as the file system gives it; false when it cannot be found.
bool host_file_size(const std::string &path, uint64_t &size);

} // namespace sim

#endif
