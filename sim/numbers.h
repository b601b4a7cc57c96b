// Number text of the simulator's command line: decimal, or hexadecimal after "0x".
#ifndef MORVI_SIM_NUMBERS_H
#define MORVI_SIM_NUMBERS_H

#include <cstdint>
#include <string>

namespace sim {

// The whole text must be the number, and it must lie in minimum..maximum.
bool parse_number(const std::string &text, uint64_t minimum, uint64_t maximum, uint64_t &value);

} // namespace sim

#endif
