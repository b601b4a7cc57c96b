// Runs a program in a given directory and waits for it, for the tests that compare two programs.
#ifndef MORVI_TESTS_VPC_PROCESS_H
#define MORVI_TESTS_VPC_PROCESS_H

#include <string>
#include <vector>

namespace vpctest {

struct ProcessResult {
    int exit_status; // -1 when it did not end by itself
    std::string stdout_text;
    std::string stderr_text;
};

ProcessResult run_process(const std::string &directory, const std::vector<std::string> &argv);

} // namespace vpctest

#endif
