// Runs one of the hand-written test programs on a fresh rig.
#ifndef MORVI_TESTS_VPC_RIG_HARNESS_H
#define MORVI_TESTS_VPC_RIG_HARNESS_H

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "vpc/rig.h"

namespace vpctest {

// A file that cannot be opened gives an empty vector and no error here, since a failed stream
// reads as already at its end. Binary mode keeps each byte of the program as it is on disk.
inline std::vector<uint8_t> program_bytes(const std::string &name) {
    std::ifstream in(std::string(VPC_PROGRAM_DIR) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct RigRun {
    std::unique_ptr<vpc::Rig> rig;
    int status;
    std::string out; // redirected standard output
};

// The redirected argument overwrites whatever settings.stdout_redirected held. The rig is handed
// back with the result so that a test can still ask it for its fault message, memory and call
// counts.
inline RigRun run_program(const std::string &name, const std::vector<std::string> &arguments,
                          const sim::MachineConfig &config = {}, bool redirected = true,
                          vpc::RigSettings settings = {}) {
    settings.stdout_redirected = redirected;
    RigRun run{std::make_unique<vpc::Rig>(config, settings), 0, ""};
    run.status = run.rig->run(program_bytes(name), arguments);
    run.out = run.rig->redirected_stdout();
    return run;
}

// The little-endian words a program wrote with EMIT.
inline std::vector<uint16_t> words(const std::string &bytes) {
    std::vector<uint16_t> result;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The uint8_t casts stop a byte of 80h or more from sign-extending into the other half:
        // 06h, 16h gives 1606h. An odd last byte is dropped.
        result.push_back(uint16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    }
    return result;
}

} // namespace vpctest

#endif
