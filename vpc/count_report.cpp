#include "vpc/count_report.h"

#include <cstdio>

namespace vpc {

namespace {

std::string line(const char *what, uint64_t total, uint64_t data_bytes) {
    char text[128];
    if (data_bytes == 0) {
        std::snprintf(text, sizeof text, "vpc: %s: %llu\n", what,
                      static_cast<unsigned long long>(total));
    } else {
        std::snprintf(text, sizeof text, "vpc: %s: %llu, %.2f per data byte\n", what,
                      static_cast<unsigned long long>(total), double(total) / double(data_bytes));
    }
    return text;
}

} // namespace

std::string count_report(uint64_t instructions, const PortCounts &ports) {
    return line("instructions", instructions, ports.data_bytes) +
           line("port accesses", ports.accesses, ports.data_bytes) +
           line("data bytes", ports.data_bytes, 0);
}

} // namespace vpc
