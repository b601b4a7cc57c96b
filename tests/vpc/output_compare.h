// Compares what morvi-sim and vpc left behind and names the first difference.
#ifndef MORVI_TESTS_VPC_OUTPUT_COMPARE_H
#define MORVI_TESTS_VPC_OUTPUT_COMPARE_H

#include <string>

namespace vpctest {

// Empty when equal, else "FILE line N:\n  morvi-sim: ...\n  vpc:       ...". For a trace, the
// count of a run of status reads with IBF set (a write wait that ran out) may differ: the two
// clocks differ in grain.
std::string first_line_difference(const std::string &file, const std::string &sim_text,
                                  const std::string &vpc_text, bool trace);

// Empty when equal, else the first differing offset and both bytes (or the two sizes).
std::string first_byte_difference(const std::string &file, const std::string &sim_bytes,
                                  const std::string &vpc_bytes);

} // namespace vpctest

#endif
