// Number formats of the performance report.
#ifndef MORVI_BENCH_REPORT_FORMAT_H
#define MORVI_BENCH_REPORT_FORMAT_H

#include <cstdint>
#include <string>

namespace bench {

std::string grouped(uint64_t value);           // 1,048,576
std::string fixed(double value, int decimals); // 1.0006
std::string hex(uint32_t value);               // 0x1DE9
std::string verdict(bool met);                 // "met" / "**not met**"

} // namespace bench

#endif
