// Section 8 of the report: MORVI.EFI booted over the network under QEMU, a 16 MiB image over
// HTTP and over TFTP, from the times the QEMU timing program (tests/uefi/network_timing.cpp)
// measured; the bench only reads its file.
#ifndef MORVI_BENCH_NETWORK_TIMES_H
#define MORVI_BENCH_NETWORK_TIMES_H

#include <ostream>
#include <string>
#include <vector>

namespace bench {

struct NetworkTime {
    std::string form;       // "HTTP boot", "PXE (TFTP)"
    double boot_s = 0;      // QEMU's start to the program's first line
    double to_prompt_s = 0; // the program's first line to "Press Y to flash, Esc to cancel."
    double to_result_s = 0; // the program's first line to the result line
    double key_after_s = 0; // how long the test waited before it pressed Y
    unsigned long image_bytes = 0;
};

struct NetworkTimes {
    bool measured = false;
    std::string why; // when not measured
    std::vector<NetworkTime> times;
};

// Lines "FORM|BOOT|PROMPT|RESULT|KEY|BYTES", one per form; a file that is missing or holds no
// such line is "not measured".
NetworkTimes read_network_times(const std::string &path);
void write_network_section(std::ostream &out, const NetworkTimes &times);

} // namespace bench

#endif
