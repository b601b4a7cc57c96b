/*
 * Formats the run's counters as text: three totals, then one line of services and one of vectors,
 * both in ascending order because the maps are sorted.
 */
#include "vpc/count_report.h"

#include <cstdio>

namespace vpc {

namespace {

std::string line(const char *what, uint64_t total, uint64_t data_bytes) {
    char text[128];
    // Zero leaves out the ratio and so avoids a division by zero. Otherwise 3000 over 1500 data
    // bytes prints "3000, 2.00 per data byte".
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

std::string count_report(uint64_t instructions, const PortCounts &ports,
                         const std::map<uint16_t, uint64_t> &services,
                         const std::map<uint8_t, uint32_t> &vectors) {
    // The data byte line passes 0 on purpose, as a ratio to itself would say nothing.
    std::string text = line("instructions", instructions, ports.data_bytes) +
                       line("port accesses", ports.accesses, ports.data_bytes) +
                       line("data bytes", ports.data_bytes, 0) + "vpc: services:";
    for (const auto &[service, calls] : services) {
        char item[48];
        // The key splits into its two bytes: 2109h prints as INT 21h AH=09h.
        std::snprintf(item, sizeof item, " INT %02Xh AH=%02Xh x%llu", service >> 8, service & 0xFF,
                      static_cast<unsigned long long>(calls));
        text += item;
    }
    text += "\nvpc: vectors taken over:";
    for (const auto &entry : vectors) {
        char item[8];
        // Only the vector number is printed, not the value mapped to it. An empty map leaves the
        // label alone on its line.
        std::snprintf(item, sizeof item, " %02Xh", entry.first);
        text += item;
    }
    return text + "\n";
}

} // namespace vpc
