// The flash that the traffic and CPU figures are taken from, and the runs made of it.
#ifndef MORVI_BENCH_BENCH_CASE_H
#define MORVI_BENCH_BENCH_CASE_H

#include <cstdint>
#include <string>
#include <vector>

#include "bench/traffic.h"
#include "sim/machine_config.h"

namespace bench {

// Four blocks (256 KiB): block 1 blank, block 2 read back wrong once, so there are three
// blocks with data and four attempts in all.
constexpr uint32_t CASE_BLOCKS = 4;
constexpr uint32_t CASE_BLANK_BLOCK = 1;
constexpr uint32_t CASE_CORRUPT_BLOCK = 2;
constexpr uint32_t CASE_CORRUPT_OFFSET = 0x1234;
constexpr uint32_t CASE_ATTEMPTS = 4;
// After the last block the final pass reads every block the flash erased once more.
constexpr uint32_t CASE_FINAL_PASS_READS = CASE_BLOCKS;
constexpr uint32_t CASE_BLOCK_SIZE = 65536;
// Every attempt moves the block out and back in; the final pass brings each block in once more.
constexpr uint64_t CASE_DATA_BYTES =
    (uint64_t(CASE_ATTEMPTS) * 2 + CASE_FINAL_PASS_READS) * CASE_BLOCK_SIZE;

// Pseudo-random bytes, the same on every run; the blank block is all 0xFF.
std::vector<uint8_t> case_image();

// One set of simulated-PC options, given as on the command line of morvi-sim and vpc.
struct Setting {
    std::string name;
    std::vector<std::string> options;
};

// The case's fault plus the setting's own options.
std::vector<std::string> case_options(const Setting &setting);
// The options as morvi-sim parses them; throws std::invalid_argument on a bad one.
sim::MachineConfig machine_config(const std::vector<std::string> &options);
// The case's image as CASE_FILE in the folder; false when it cannot be written.
constexpr const char *CASE_FILE = "CASE.BIN";
bool write_case_image(const std::string &folder);
// The case flashed in the folder (which holds the image) in one setting.
FlashJob case_job(const Setting &setting, const std::string &folder);
// "--ec-latency 0 --fault corrupt:2:4660:1", for the report.
std::string joined(const std::vector<std::string> &options);

} // namespace bench

#endif
