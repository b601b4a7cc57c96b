/*
 * Turns the text of a fault into a Fault by table lookup and answers questions about a list of
 * faults. parse_fault() tries the fixed texts first, then splits the text at its colons and has
 * parse_form() check the numbers against the table row with that name. The error messages are
 * built from the same rows, so they follow any change to the tables. The query functions keep no
 * state, so a caller that limits how often a fault strikes has to count for itself.
 */
#include "sim/fault.h"

#include <algorithm>
#include <cstdint>

#include "sim/numbers.h"

namespace sim {

namespace {

// A block number has to fit the single parameter byte in which the EC requests carry it.
constexpr uint64_t MAX_BLOCK = 255;
constexpr uint64_t MAX_OFFSET = 65535;
constexpr uint64_t MAX_BUFFER_NUMBER = 4;
constexpr uint64_t MAX_KBC_COMMAND_NUMBER = 2;
constexpr int MAX_FIELDS = 3;

// One number of a form: its name in messages, its inclusive range and the Fault member it is
// stored in. The maximum must fit 32 bits, because parse_form() narrows the value to the member's
// type.
struct FieldRange {
    const char *name;
    uint64_t minimum;
    uint64_t maximum;
    uint32_t Fault::*target;
};

constexpr FieldRange BLOCK_FIELD = {"BLOCK", 0, MAX_BLOCK, &Fault::block};

// The fields from required_fields on may be left out; they keep Fault's defaults.
struct FaultForm {
    const char *name;
    FaultKind kind;
    int required_fields;
    int field_count;
    FieldRange fields[MAX_FIELDS];
};

// The fields stand in the order in which the text gives them. Entries past field_count are
// zero-filled and must not be read. Only read-error has an optional field: without PASS it keeps
// the default pass 1.
constexpr FaultForm FAULT_FORMS[] = {
    {"corrupt",
     FaultKind::Corrupt,
     3,
     3,
     {BLOCK_FIELD,
      {"OFFSET", 0, MAX_OFFSET, &Fault::offset},
      {"COUNT", 1, UINT32_MAX, &Fault::count}}},
    {"silent", FaultKind::Silent, 1, 1, {BLOCK_FIELD}},
    {"stuck-ibf", FaultKind::StuckIbf, 1, 1, {BLOCK_FIELD}},
    {"read-error",
     FaultKind::ReadError,
     1,
     2,
     {BLOCK_FIELD, {"PASS", CHECK_PASS, FINAL_PASS, &Fault::pass}}},
    {"write-error", FaultKind::WriteError, 1, 1, {BLOCK_FIELD}},
    {"flaky-read", FaultKind::FlakyRead, 2, 2, {BLOCK_FIELD, {"N", 1, UINT32_MAX, &Fault::count}}},
    {"no-memory", FaultKind::NoMemory, 1, 1, {{"N", 1, MAX_BUFFER_NUMBER, &Fault::count}}},
    {"kbc-stuck", FaultKind::KbcStuck, 1, 1, {{"N", 1, MAX_KBC_COMMAND_NUMBER, &Fault::count}}},
    {"ignore-erase", FaultKind::IgnoreErase, 1, 1, {BLOCK_FIELD}},
    {"image-changes",
     FaultKind::ImageChanges,
     1,
     1,
     {{"PASS", FLASH_PASS, FINAL_PASS, &Fault::pass}}},
    {"power-cut", FaultKind::PowerCut, 1, 1, {BLOCK_FIELD}},
};

// Forms without numbers, tried before the numbered ones.
struct FixedForm {
    const char *text;
    FaultKind kind;
};

// These must match before the split, or "silent:id" would reach the numbered "silent" form and
// fail because "id" is not a number.
constexpr FixedForm FIXED_FORMS[] = {
    {"silent:id", FaultKind::SilentFromId},
    {"write-error:log", FaultKind::LogWriteError},
};

// Returns at least one field, even for empty text, so callers may use element 0 unchecked. Empty
// fields are kept: "a::b" gives "a", "" and "b".
std::vector<std::string> split_fields(const std::string &text) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t colon = text.find(':', start);
        // Without a further colon the length is far too large, and substr() stops at the end of
        // the text.
        fields.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) {
            return fields;
        }
        start = colon + 1;
    }
}

// Builds the usage text, such as "read-error:BLOCK[:PASS]" or "silent:BLOCK or silent:id". Each
// optional field opens a bracket, and all of them are closed together at the end.
std::string form_text(const FaultForm &form) {
    std::string text = form.name;
    for (int i = 0; i < form.field_count; ++i) {
        text += i < form.required_fields ? ":" : "[:";
        text += form.fields[i].name;
    }
    text += std::string(form.field_count - form.required_fields, ']');
    for (const FixedForm &fixed : FIXED_FORMS) {
        if (split_fields(fixed.text)[0] == form.name) {
            text += std::string(" or ") + fixed.text;
        }
    }
    return text;
}

std::string known_names() {
    std::string names;
    const size_t count = sizeof FAULT_FORMS / sizeof FAULT_FORMS[0];
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            names += i + 1 == count ? " or " : ", ";
        }
        names += FAULT_FORMS[i].name;
    }
    return names;
}

bool parse_form(const FaultForm &form, const std::vector<std::string> &fields, Fault &fault,
                std::string &error) {
    const int given = static_cast<int>(fields.size()) - 1;
    if (given < form.required_fields || given > form.field_count) {
        error = "expected " + form_text(form);
        return false;
    }
    // Filled apart from the caller's fault, which is thus left unchanged when a later field fails.
    Fault parsed{form.kind};
    for (int i = 0; i < given; ++i) {
        const FieldRange &range = form.fields[i];
        uint64_t value = 0;
        if (!parse_number(fields[i + 1], range.minimum, range.maximum, value)) {
            error = std::string(range.name) + " must be a number from " +
                    std::to_string(range.minimum) + " to " + std::to_string(range.maximum) + " (" +
                    form_text(form) + ")";
            return false;
        }
        // Reads as parsed.*(range.target): the table's member pointer picks which field of parsed
        // is set.
        parsed.*range.target = static_cast<uint32_t>(value);
    }
    fault = parsed;
    return true;
}

constexpr uint64_t BLOCK_BYTES = 65536;
constexpr uint64_t HALF_BYTES = 32768;

} // namespace

bool parse_fault(const std::string &text, Fault &fault, std::string &error) {
    for (const FixedForm &fixed : FIXED_FORMS) {
        if (text == fixed.text) {
            fault = Fault{fixed.kind};
            return true;
        }
    }
    const std::vector<std::string> fields = split_fields(text);
    for (const FaultForm &form : FAULT_FORMS) {
        // A known name settles the form; if its numbers are wrong, that form's own error is
        // returned, not the list of names.
        if (fields[0] == form.name) {
            return parse_form(form, fields, fault, error);
        }
    }
    error = "unknown fault (" + known_names() + ")";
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
        // Both ranges exclude their end. For block 1 the failing half is 65536 to 98303: a read of
        // 8192 bytes at 60000 reaches into it, while one at 98304 misses.
        if (position < start + HALF_BYTES && start < position + length) {
            return true;
        }
    }
    return false;
}

uint64_t write_error_room(const std::vector<Fault> &faults, uint64_t written) {
    uint64_t room = UINT64_MAX;
    for (const Fault &fault : faults) {
        if (fault.kind == FaultKind::WriteError) {
            const uint64_t start = fault.block * BLOCK_BYTES;
            // The nearest limit wins. With block 2 and 131000 bytes written, 72 are left; at or
            // past 131072 the result is 0, where a plain subtraction would wrap around.
            room = std::min(room, start > written ? start - written : 0);
        }
    }
    return room;
}

bool log_disk_full(const std::vector<Fault> &faults) {
    return std::any_of(faults.begin(), faults.end(),
                       [](const Fault &fault) { return fault.kind == FaultKind::LogWriteError; });
}

bool image_changes_before(const std::vector<Fault> &faults, uint32_t pass) {
    return std::any_of(faults.begin(), faults.end(), [pass](const Fault &fault) {
        return fault.kind == FaultKind::ImageChanges && fault.pass == pass;
    });
}

uint64_t image_change_offset(uint64_t size) {
    // Subtracting 1 keeps a size that is a whole number of blocks in its last block: 131072 gives
    // 65536, and 131073 gives 131072. A size of 0 would wrap, so callers must exclude it.
    return (size - 1) / BLOCK_BYTES * BLOCK_BYTES;
}

} // namespace sim
