#include "sim/fault.h"

#include <cstdint>

#include "sim/numbers.h"

namespace sim {

namespace {

constexpr uint64_t MAX_BLOCK = 255;
constexpr uint64_t MAX_OFFSET = 65535;
constexpr uint64_t MAX_BUFFER_NUMBER = 4;
constexpr uint64_t MAX_KBC_COMMAND_NUMBER = 2;

struct FieldRange {
    const char *name;
    uint64_t minimum;
    uint64_t maximum;
};

struct FaultForm {
    const char *name;
    FaultKind kind;
    int field_count;
    FieldRange fields[3];
};

constexpr FaultForm FAULT_FORMS[] = {
    {"corrupt",
     FaultKind::Corrupt,
     3,
     {{"BLOCK", 0, MAX_BLOCK}, {"OFFSET", 0, MAX_OFFSET}, {"COUNT", 1, UINT32_MAX}}},
    {"silent", FaultKind::Silent, 1, {{"BLOCK", 0, MAX_BLOCK}}},
    {"stuck-ibf", FaultKind::StuckIbf, 1, {{"BLOCK", 0, MAX_BLOCK}}},
    {"read-error", FaultKind::ReadError, 1, {{"BLOCK", 0, MAX_BLOCK}}},
    {"no-memory", FaultKind::NoMemory, 1, {{"N", 1, MAX_BUFFER_NUMBER}}},
    {"kbc-stuck", FaultKind::KbcStuck, 1, {{"N", 1, MAX_KBC_COMMAND_NUMBER}}},
};

std::vector<std::string> split_fields(const std::string &text) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t colon = text.find(':', start);
        fields.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) {
            return fields;
        }
        start = colon + 1;
    }
}

std::string form_text(const FaultForm &form) {
    std::string text = form.name;
    for (int i = 0; i < form.field_count; ++i) {
        text += ':';
        text += form.fields[i].name;
    }
    return text;
}

void store_field(Fault &fault, int index, uint64_t value) {
    const auto number = static_cast<uint32_t>(value);
    if (fault.kind == FaultKind::Corrupt) {
        uint32_t *targets[] = {&fault.block, &fault.offset, &fault.count};
        *targets[index] = number;
    } else if (fault.kind == FaultKind::NoMemory || fault.kind == FaultKind::KbcStuck) {
        fault.count = number;
    } else {
        fault.block = number;
    }
}

bool parse_form(const FaultForm &form, const std::vector<std::string> &fields, Fault &fault,
                std::string &error) {
    if (static_cast<int>(fields.size()) != form.field_count + 1) {
        error = "expected " + form_text(form);
        return false;
    }
    Fault parsed{form.kind};
    for (int i = 0; i < form.field_count; ++i) {
        const FieldRange &range = form.fields[i];
        uint64_t value = 0;
        if (!parse_number(fields[i + 1], range.minimum, range.maximum, value)) {
            error = std::string(range.name) + " must be a number from " +
                    std::to_string(range.minimum) + " to " + std::to_string(range.maximum);
            return false;
        }
        store_field(parsed, i, value);
    }
    fault = parsed;
    return true;
}

constexpr uint64_t BLOCK_BYTES = 65536;
constexpr uint64_t HALF_BYTES = 32768;

} // namespace

bool parse_fault(const std::string &text, Fault &fault, std::string &error) {
    const std::vector<std::string> fields = split_fields(text);
    for (const FaultForm &form : FAULT_FORMS) {
        if (fields[0] == form.name) {
            return parse_form(form, fields, fault, error);
        }
    }
    error = "unknown fault (corrupt, silent, stuck-ibf, read-error, no-memory or kbc-stuck)";
    return false;
}

const Fault *find_fault(const std::vector<Fault> &faults, FaultKind kind, uint32_t block) {
    for (const Fault &fault : faults) {
        if (fault.kind == kind && fault.block == block) {
            return &fault;
        }
    }
    return nullptr;
}

bool read_error_hits(const std::vector<Fault> &faults, uint32_t pass, uint64_t position,
                     uint64_t length) {
    for (const Fault &fault : faults) {
        if (fault.kind != FaultKind::ReadError || fault.pass != pass) {
            continue;
        }
        const uint64_t start = fault.block * BLOCK_BYTES;
        if (position < start + HALF_BYTES && start < position + length) {
            return true;
        }
    }
    return false;
}

} // namespace sim
