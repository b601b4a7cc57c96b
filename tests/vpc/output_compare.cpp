/*
 * Finds the first place where two outputs disagree and words it as a message, an empty string
 * meaning that they agree. Text is split into lines and compared pair by pair; for a trace, a pair
 * that fails the plain comparison gets a second chance if both lines are runs of the same busy
 * status read. Bytes are compared by offset first and by size only after that.
 */
#include "tests/vpc/output_compare.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace vpctest {

namespace {

constexpr unsigned STATUS_IBF = 0x02;
const char *const STATUS_PORTS[] = {"0066", "006C", "029A", "0064"};

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // Text that is not empty has given at least one line, so back() exists. The mark makes "a" and
    // "a\n" compare as different.
    if (!text.empty() && text.back() != '\n') {
        lines.back() += " (no line end)";
    }
    return lines;
}

// "R 0066 02 x9885440": a status read that shows IBF, repeated.
bool is_full_status_run(const std::string &line, std::string &access) {
    // All three conversions must succeed, so a single read, which has no " x" count, is refused.
    // The width of 4 keeps the port within its five bytes.
    unsigned value = 0;
    unsigned long long count = 0;
    char port[5] = {};
    if (std::sscanf(line.c_str(), "R %4s %2x x%llu", port, &value, &count) != 3 ||
        (value & STATUS_IBF) == 0) {
        return false;
    }
    for (const char *status_port : STATUS_PORTS) {
        if (std::string(port) == status_port) {
            // The access without its count, "R 0066 02" in the example; it is set only when the
            // result is true.
            access = line.substr(0, line.find(" x"));
            return true;
        }
    }
    return false;
}

bool counts_may_differ(const std::string &a, const std::string &b) {
    std::string access_a;
    std::string access_b;
    return is_full_status_run(a, access_a) && is_full_status_run(b, access_b) &&
           access_a == access_b;
}

} // namespace

std::string first_line_difference(const std::string &file, const std::string &sim_text,
                                  const std::string &vpc_text, bool trace) {
    const std::vector<std::string> a = lines_of(sim_text);
    const std::vector<std::string> b = lines_of(vpc_text);
    // Runs to the end of the longer text, so lines left over on one side are reported against the
    // end-of-file mark.
    for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
        const std::string left = i < a.size() ? a[i] : "(end of file)";
        const std::string right = i < b.size() ? b[i] : "(end of file)";
        if (left == right || (trace && counts_may_differ(left, right))) {
            continue;
        }
        return file + " line " + std::to_string(i + 1) + ":\n  morvi-sim: " + left +
               "\n  vpc:       " + right;
    }
    return "";
}

std::string first_byte_difference(const std::string &file, const std::string &sim_bytes,
                                  const std::string &vpc_bytes) {
    for (size_t i = 0; i < sim_bytes.size() && i < vpc_bytes.size(); ++i) {
        if (sim_bytes[i] != vpc_bytes[i]) {
            char text[96];
            // Without the uint8_t step a char of 80h or more could be sign-extended and print as
            // FFFFFF80.
            std::snprintf(text, sizeof text, " offset 0x%zX: morvi-sim %02X, vpc %02X", i,
                          unsigned(uint8_t(sim_bytes[i])), unsigned(uint8_t(vpc_bytes[i])));
            return file + text;
        }
    }
    if (sim_bytes.size() != vpc_bytes.size()) {
        return file + ": morvi-sim wrote " + std::to_string(sim_bytes.size()) + " bytes, vpc " +
               std::to_string(vpc_bytes.size());
    }
    return "";
}

} // namespace vpctest
