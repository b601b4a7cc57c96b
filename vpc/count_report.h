// The --count report: instructions and port accesses, in total and per data byte moved.
#ifndef MORVI_VPC_COUNT_REPORT_H
#define MORVI_VPC_COUNT_REPORT_H

#include <cstdint>
#include <map>
#include <string>

#include "vpc/port_hooks.h"

namespace vpc {

// services: calls per interrupt << 8 | AH; vectors: the ones the program took over.
std::string count_report(uint64_t instructions, const PortCounts &ports,
                         const std::map<uint16_t, uint64_t> &services,
                         const std::map<uint8_t, uint32_t> &vectors);

} // namespace vpc

#endif
