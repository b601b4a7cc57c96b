// The --count report: instructions and port accesses, in total and per data byte moved.
#ifndef MORVI_VPC_COUNT_REPORT_H
#define MORVI_VPC_COUNT_REPORT_H

#include <cstdint>
#include <string>

#include "vpc/port_hooks.h"

namespace vpc {

std::string count_report(uint64_t instructions, const PortCounts &ports);

} // namespace vpc

#endif
