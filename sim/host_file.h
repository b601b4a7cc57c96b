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

} // namespace sim

#endif
